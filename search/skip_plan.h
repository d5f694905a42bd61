// The fast scanner's plan: which bytes of the data the scan must stop at
// (line ends, NULs, candidates), found 64 bytes at a time by a block
// routine chosen once for the compiled strings and this CPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_scan.h"
#include "scan_routine.h"
#include "settings.h"
#include "terms.h"

namespace kws {

// The fast path of one search: the block routine chosen and the tables it
// reads, which only the routines see.
class SkipPlan {
 public:
  // Builds the plan for the compiled strings and picks the block routine:
  // `wanted` if this CPU runs it and it can hold the stop bytes (or, for
  // SSE2, compare the fingerprint instead), else the portable one; none for
  // the reference. `settings` and `tables` must be
  // complete and outlive the plan. The scan stops for the strings
  // `stop_slots` (bit k for slot k): a candidate where only others begin
  // may be passed over, by the fast scanner only.
  SkipPlan(const SearchSettings& settings, const Tables& tables,
           ScanRoutine wanted, std::uint16_t stop_slots = every_slot);
  // The plan of `base`, for the same strings and tables, with the probes of
  // its fingerprint chosen for data of `frequencies`.
  SkipPlan(const SkipPlan& base, const ByteFrequencies& frequencies);
  // The plan points into the tables it was built for.
  SkipPlan(const SkipPlan&) = delete;
  SkipPlan& operator=(const SkipPlan&) = delete;

  // Chooses the fingerprint's probes again, for data of `frequencies`, and
  // rebuilds the plan when they differ from the probes it has and, in such
  // data, let through at most 1 / least_gain as many bytes; returns whether
  // it did. Where the scan stops and what it lists stay the same: the
  // probes only decide which candidates are compared in full.
  bool refit(const ByteFrequencies& frequencies, double least_gain = 1.0);
  // Counts at `counter` the candidates that fit the fingerprint and come
  // to nothing in the full compare (none: not counted). Only for a plan
  // one thread uses.
  void count_wasted_stops(std::uint32_t* counter) {
    wasted_stops_ = counter;
    tables_.filter.wasted_stops = counter;
  }

  // The routine chosen; reference when the scan goes byte by byte.
  ScanRoutine routine() const { return routine_; }
  // Whether the scan skips ordinary bytes in blocks.
  bool skips() const { return routine_ != ScanRoutine::reference; }

  // Takes whole blocks of ordinary bytes and line ends from run.position
  // on, while a block and the byte behind it lie before `end` and no line
  // in them reaches the break threshold; then the line ends before a NUL
  // or a candidate that must be tried (run.at_stop set). Only if skips().
  void take_lines(const std::uint8_t* data, std::size_t end,
                  LineBlocks& run) const {
    (run.keep_starts ? routines_.take_lines_keeping : routines_.take_lines)(
        tables_, data, end, run);
  }
  // The first byte in [position, limit) that the scan must step: a line
  // end, a NUL or a candidate (the AVX2 routine passes over most of those
  // the fingerprint rules out); limit if none. `limit` lies within the
  // valid bytes, and scan_padding bytes behind them are readable. Only if
  // skips().
  std::size_t find_stop(const std::uint8_t* data, std::size_t position,
                        std::size_t limit) const {
    return routines_.find_stop(tables_, data, position, limit);
  }
  // Whether the candidate at `position` of `data` (`length` bytes valid,
  // scan_padding bytes behind them readable) may be passed over as an
  // ordinary byte: trying it finds nothing and changes nothing.
  bool passes_over(const std::uint8_t* data, std::size_t length,
                   std::size_t position) const {
    return candidate_passes(tables_.filter, data, length, position);
  }
  // candidate_stop at `position`: passed_over as passes_over tells it,
  // else the lowest string to stop for that matches, or not_filtered.
  int candidate_stop(const std::uint8_t* data, std::size_t length,
                     std::size_t position) const {
    return kws::candidate_stop(tables_.filter, data, length, position);
  }
  // The strings the scan stops for (bit k for slot k).
  std::uint16_t stop_slots() const { return tables_.filter.stop_slots; }
  // The candidate filter, for tests and measurements.
  const Fingerprint& fingerprint() const { return tables_.filter; }

 private:
  // Builds the fingerprint and picks the routine.
  void build(const ByteFrequencies& frequencies);

  const SearchSettings& settings_;
  const Tables& strings_;
  ScanRoutine wanted_;
  std::uint16_t stop_slots_;
  std::uint32_t* wasted_stops_ = nullptr;
  ScanRoutine routine_ = ScanRoutine::reference;
  BlockRoutines routines_;
  PlanTables tables_;
};

}  // namespace kws
