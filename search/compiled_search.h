// compile_search: the one compile sequence of a search, from the settings
// and the terms to the tables and the skip plan, for the run, the tests and
// the fuzzers alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "scan_routine.h"
#include "settings.h"
#include "skip_plan.h"
#include "terms.h"

namespace kws {

// The most terms of an AND of lines that the search keeps a rare plan for.
inline constexpr int max_rare_terms = 3;

// A compiled search: the tables, the skip plan over them and how compiling
// the terms ended. Built in place by compile_search and never copied or
// moved, since the plan points into the tables.
class CompiledSearch {
 public:
  CompiledSearch(const CompiledSearch&) = delete;
  CompiledSearch& operator=(const CompiledSearch&) = delete;

  // ok, or what the first term that did not fit ran into; the tables then
  // hold the strings before it and the plan is the reference's.
  TermResult result() const { return result_; }
  const Tables& tables() const { return tables_; }
  const SkipPlan& plan() const { return plan_; }
  // For an AND of lines, the plan over the strings of the term that is
  // likely rarest, or none: a line without a candidate of those strings
  // can never be listed, whatever the other strings find on it, so the
  // scan may take such lines whole. Only when the line's own strings are
  // tried at every candidate once one is found (see Scanner).
  const SkipPlan* rare_plan() const { return rare_plan(0); }
  // The group mask of the term rare_plan looks for; 0 without one.
  std::uint16_t rare_group() const { return rare_group(0); }
  // The plans over the terms likely rarest, rarest first: rare_plan(0) is
  // rare_plan(). Any of them may take the lines without its term, and a
  // scanner may pick the one that stops least often in the data.
  int rare_plan_count() const { return rare_count_; }
  const SkipPlan* rare_plan(int k) const {
    return k < rare_count_ ? &*rare_plans_[static_cast<std::size_t>(k)]
                           : nullptr;
  }
  std::uint16_t rare_group(int k) const {
    return k < rare_count_ ? rare_groups_[static_cast<std::size_t>(k)] : 0;
  }

 private:
  friend CompiledSearch compile_search(const SearchSettings& settings,
                                       std::span<const std::string_view> terms,
                                       ScanRoutine routine);
  CompiledSearch(const SearchSettings& settings,
                 std::span<const std::string_view> terms, ScanRoutine routine);

  // Builds the rare terms' tables and plans when the search allows them.
  void plan_rare_terms(const SearchSettings& settings);

  Tables tables_;
  TermResult result_;  // set once tables_ is filled, before plan_ is built
  SkipPlan plan_;
  // Each rare term's strings alone, its group mask and its plan.
  int rare_count_ = 0;
  std::array<Tables, max_rare_terms> rare_tables_;
  std::array<std::uint16_t, max_rare_terms> rare_groups_{};
  std::array<std::optional<SkipPlan>, max_rare_terms> rare_plans_;
};

// Compiles `terms` (the arguments between the options and the file
// specification) under `settings`, which must be final (limit_span done)
// and outlive the result, and picks the block routine once, as SkipPlan
// does. Stops at the first term that does not fit.
CompiledSearch compile_search(const SearchSettings& settings,
                              std::span<const std::string_view> terms,
                              ScanRoutine routine = ScanRoutine::best);
// The result points at the settings: no temporaries.
CompiledSearch compile_search(SearchSettings&& settings,
                              std::span<const std::string_view> terms,
                              ScanRoutine routine = ScanRoutine::best) = delete;

}  // namespace kws
