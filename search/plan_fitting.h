// PlanFitting: the fast scanner's plans as one scanner's own, whose probes
// it chooses again for the bytes of the file when a pass finds the ones in
// use dear, and, for an AND of lines, which of the rare plans it uses. The
// probes and the rare plan never change what is listed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "compiled_search.h"
#include "skip_plan.h"

namespace kws {

// What the plans cost in one pass of the scan.
struct PassCosts {
  // The candidates that fit the fingerprint and came to nothing in the full
  // compare; the plans count them.
  std::uint32_t wasted_stops = 0;
  // The lines the rare plan stopped in; the scan counts them.
  std::uint32_t rare_lines = 0;
};

class PlanFitting {
 public:
  // The plans of `search`, with the probes for text and the likely rarest
  // term's rare plan in use. `search` must outlive this.
  explicit PlanFitting(const CompiledSearch& search);
  // The plans count their costs here.
  PlanFitting(const PlanFitting&) = delete;
  PlanFitting& operator=(const PlanFitting&) = delete;

  // The plan of every string, and the rare plan in use (none without).
  const SkipPlan& plan() const { return own_plan_; }
  const SkipPlan* rare_plan() const { return rare_plan_; }
  // The costs of the pass under way.
  PassCosts& costs() { return costs_; }

  // At a file's start: the plans' probes chosen for text again, the rarest
  // term by the model of text in use, and what was seen of the last file
  // forgotten.
  void start_file();
  // After a pass, whose costs were counted, with `ahead` the bytes from the
  // scan's position on: when the pass stopped at many candidates that came
  // to nothing, chooses the probes of the plans again for those bytes; for
  // an AND of lines with several rare plans, tries them.
  void after_pass(std::span<const std::uint8_t> ahead);

 private:
  // For an AND of lines with several rare plans: tries each for a pass,
  // once early in a file and again when the one in use stops far more
  // often than it did, then keeps the one that stopped least. Returns
  // whether a trial took this pass. Any of the plans takes only lines that
  // cannot be listed.
  bool try_rare_plans(std::uint32_t cost, std::span<const std::uint8_t> ahead);
  // Chooses the probes of every plan for the bytes `ahead`, where that lets
  // through far fewer of them; returns whether any changed.
  bool fit_all_plans(std::span<const std::uint8_t> ahead);
  // Makes rare plan `k` the one in use.
  void use_rare_plan(int k);

  SkipPlan own_plan_;
  std::array<std::optional<SkipPlan>, max_rare_terms> own_rare_plans_;
  int rare_count_ = 0;
  const SkipPlan* rare_plan_ = nullptr;  // one of own_rare_plans_, or none
  PassCosts costs_;
  // The rare plans' trial: the plan being tried (none: no trial), what each
  // cost in its pass, what the one chosen cost, and the passes to let go
  // by before another trial.
  static constexpr int no_trial = -1;
  int trial_ = no_trial;
  bool rare_tried_ = false;
  std::array<std::uint32_t, max_rare_terms> trial_costs_{};
  std::uint32_t chosen_cost_ = 0;
  std::uint32_t trial_wait_ = 0;
  std::uint32_t trial_backoff_ = 0;
  // Whether the probes were chosen for this file's data; the passes to let
  // go by before after_pass looks again, and how many it lets go by after
  // a look that changes nothing.
  bool plans_fitted_ = false;
  std::uint32_t fit_wait_ = 0;
  std::uint32_t fit_backoff_ = 1;
};

}  // namespace kws
