// The choice of one scanner's probes and rare plan for the bytes of the file
// it searches.
#include "plan_fitting.h"

#include <algorithm>
#include <utility>

#include "fingerprint.h"
#include "scan_buffer.h"

namespace kws {

PlanFitting::PlanFitting(const CompiledSearch& search)
    : own_plan_(search.plan(), text_frequencies()) {
  own_plan_.count_wasted_stops(&costs_.wasted_stops);
  rare_count_ = search.rare_plan_count();
  for (int k = 0; k < rare_count_; ++k) {
    std::optional<SkipPlan>& own = own_rare_plans_[static_cast<std::size_t>(k)];
    own.emplace(*search.rare_plan(k), text_frequencies());
    own->count_wasted_stops(&costs_.wasted_stops);
  }
  if (rare_count_ > 0) use_rare_plan(0);
}

void PlanFitting::after_pass(std::span<const std::uint8_t> ahead) {
  // More stops in a pass than one in this many bytes: the probes may fit
  // the data badly. Fewer cost less than a new choice would.
  constexpr std::size_t bytes_per_stop = 512;
  // The most refills to let pass after a look: each look waits twice as
  // long as the last one of the file, whether it changed the probes or
  // not, so that data whose samples differ from each other is not
  // planned for again and again.
  constexpr std::uint32_t longest_wait = 64;
  // A line the rare plan stops in is walked by the plan of every string:
  // it costs about as much as this many candidates compared for nothing.
  constexpr std::uint32_t rare_line_cost = 8;
  const std::uint32_t wasted = std::exchange(costs_.wasted_stops, 0);
  const std::uint32_t rare_lines = std::exchange(costs_.rare_lines, 0);
  if (!own_plan_.skips()) return;
  if (rare_count_ > 1 &&
      try_rare_plans(wasted + rare_line_cost * rare_lines, ahead)) {
    return;
  }
  if (fit_wait_ > 0) {
    --fit_wait_;
    return;
  }
  if (wasted <= refill_size / bytes_per_stop) return;
  fit_all_plans(ahead);
  fit_wait_ = fit_backoff_;
  fit_backoff_ = std::min(2 * fit_backoff_, longest_wait);
}

bool PlanFitting::try_rare_plans(std::uint32_t cost,
                                 std::span<const std::uint8_t> ahead) {
  // How much dearer than at its trial the plan in use may grow before the
  // plans are tried again, and the most refills between two trials.
  constexpr std::uint32_t cost_slack = 64;
  constexpr std::uint32_t longest_wait = 1024;
  if (trial_ == no_trial) {
    if (trial_wait_ > 0) --trial_wait_;
    if (rare_tried_ &&
        (trial_wait_ > 0 || cost <= 2 * chosen_cost_ + cost_slack)) {
      return false;
    }
    fit_all_plans(ahead);
    trial_ = 0;
    use_rare_plan(0);
    return true;
  }
  trial_costs_[static_cast<std::size_t>(trial_)] = cost;
  if (++trial_ < rare_count_) {
    use_rare_plan(trial_);
    return true;
  }
  int best = 0;
  for (int k = 1; k < rare_count_; ++k) {
    if (trial_costs_[static_cast<std::size_t>(k)] <
        trial_costs_[static_cast<std::size_t>(best)]) {
      best = k;
    }
  }
  use_rare_plan(best);
  chosen_cost_ = trial_costs_[static_cast<std::size_t>(best)];
  trial_ = no_trial;
  // A trial started by a change of the data waits longer each time.
  trial_backoff_ =
      rare_tried_ ? std::min(2 * trial_backoff_, longest_wait) : 16;
  trial_wait_ = trial_backoff_;
  rare_tried_ = true;
  return true;
}

bool PlanFitting::fit_all_plans(std::span<const std::uint8_t> ahead) {
  // The bytes ahead whose frequencies the new choice weighs.
  constexpr std::size_t sample_size = 8192;
  // New probes must let through at most half as many of those bytes: a
  // plan is not built again for less.
  constexpr double least_gain = 2.0;
  const ByteFrequencies frequencies =
      sample_frequencies(ahead.first(std::min(sample_size, ahead.size())));
  bool changed = own_plan_.refit(frequencies, least_gain);
  for (int k = 0; k < rare_count_; ++k) {
    changed = own_rare_plans_[static_cast<std::size_t>(k)]->refit(frequencies,
                                                                  least_gain) ||
              changed;
  }
  plans_fitted_ = plans_fitted_ || changed;
  return changed;
}

void PlanFitting::use_rare_plan(int k) {
  rare_plan_ = &*own_rare_plans_[static_cast<std::size_t>(k)];
  plans_fitted_ = plans_fitted_ || k != 0;
}

void PlanFitting::start_file() {
  costs_ = PassCosts{};
  fit_wait_ = 0;
  fit_backoff_ = 1;
  trial_ = no_trial;
  rare_tried_ = false;
  trial_wait_ = 0;
  trial_backoff_ = 0;
  if (!plans_fitted_) return;
  plans_fitted_ = false;
  own_plan_.refit(text_frequencies());
  for (int k = 0; k < rare_count_; ++k) {
    own_rare_plans_[static_cast<std::size_t>(k)]->refit(text_frequencies());
  }
  if (rare_count_ > 0) use_rare_plan(0);
}

}  // namespace kws
