// What the block routines of the fast scanner share with the plan that
// picks one: the tables they read, the run of line blocks they take (which
// the scanner fills in and reads back) and the shape of a routine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "fingerprint.h"
#include "scan_buffer.h"
#include "scan_state.h"
#include "terms.h"

namespace kws {

// The breaks one run of line blocks takes at most; the next ends the run.
inline constexpr std::size_t max_run_breaks = 64;

// A run of whole blocks that hold only ordinary bytes and line ends, no
// line of them reaching the break threshold but where the run breaks it.
struct LineBlocks {
  std::size_t position = 0;   // in: where to begin; out: where it stopped
  std::size_t threshold = 0;  // in and out: the break threshold
  // In: the valid bytes of the data, which a string tried at a candidate
  // may reach past the run's end.
  std::size_t data_length = 0;
  std::uint64_t lines = 0;     // out: the line ends taken
  std::size_t line_start = 0;  // out: the start of the last line begun
  // Out: the run stopped at a NUL or a candidate, the lines before it taken.
  bool at_stop = false;
  // In: whether a line reaching the break threshold may be broken in the
  // run, where the blank that the look-ahead would find lies in the same
  // block. The run takes such a break as the line end it becomes and goes
  // on, recording it in `breaks`; the caller turns those blanks into CRs.
  // Out: the run stopped at a blank it could not take (at_stop is set as
  // well); the caller makes that break.
  bool find_breaks = false;
  bool at_break = false;
  // Out: the breaks the run took, the first break_count of `breaks`, in
  // order. Left unset beyond them.
  std::size_t break_count = 0;
  std::array<std::size_t, max_run_breaks> breaks;
  // In: whether the run ends at the first line end of the file it meets
  // (at_stop set, at its first byte), so that the lines after it are
  // looked at anew; not with keep_starts.
  bool to_line_end = false;
  // In: whether to keep the starts of the lines begun, which only the
  // window mode reads.
  bool keep_starts = false;
  // Out, when kept: the start of the line that line end k begins, k
  // counted on from `lines`' value in, at starts[k % history_size]; the
  // oldest are overwritten. Left unset: a run that keeps no starts, most
  // of them, writes none.
  std::array<std::size_t, history_size> starts;
};

// The tables of the block routines, built once by the plan.
struct PlanTables {
  const ByteTable* classes = nullptr;  // first_char_class
  // The SSE2 routine's tests: a byte stops where (byte | or_mask) == value.
  std::array<std::uint8_t, 8> or_masks{};
  std::array<std::uint8_t, 8> values{};
  int tests = 0;
  // The AVX2 routine's nibble tables: a byte may stop where the entries of
  // its low and its high nibble share a bit.
  std::array<std::uint8_t, 16> low_nibbles{};
  std::array<std::uint8_t, 16> high_nibbles{};
  Fingerprint filter;
};

// Takes line blocks from run.position on while a block and the byte behind
// it lie before `end`.
using LineRoutine = void (*)(const PlanTables& plan, const std::uint8_t* data,
                             std::size_t end, LineBlocks& run);
// The first byte in [position, limit) that the scan must step: a line end,
// a NUL or a candidate (one the fingerprint rules out may be passed over,
// where the routine applies it); limit if none. `limit` lies within the
// valid bytes of `data`, and scan_padding bytes behind them are readable.
using StopRoutine = std::size_t (*)(const PlanTables& plan,
                                    const std::uint8_t* data,
                                    std::size_t position, std::size_t limit);

// One block routine's entry points.
struct BlockRoutines {
  LineRoutine take_lines = nullptr;          // keeps no line starts
  LineRoutine take_lines_keeping = nullptr;  // keeps them
  StopRoutine find_stop = nullptr;
};

// The routine in plain C++, for every CPU.
BlockRoutines portable_routines();
#if defined(__x86_64__)
// The SSE2 routine; it holds the tests of at most eight stop bytes.
BlockRoutines sse2_routines();
// The SSE2 routine with a fingerprint of `probes` probes (1 to
// max_probes), each of one value; it holds any number of stop bytes.
BlockRoutines sse2_compare_routines(int probes);
// The AVX2 routine, without and with the fingerprint of `probes` probes
// (1 to max_probes), which `compared` looks at by compares of one value.
BlockRoutines avx2_routines();
BlockRoutines avx2_fingerprint_routines(int probes, bool compared);
#endif

}  // namespace kws
