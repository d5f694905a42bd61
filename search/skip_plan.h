// The fast scanner's search for the bytes the scan must stop at: line ends,
// NULs and candidates, found 64 bytes at a time by a routine chosen once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings.h"
#include "terms.h"

namespace kws {

// Which scanner walks the data: the byte-by-byte reference, or the fast one
// with a given block routine (`best` picks the fastest the CPU runs).
enum class ScanRoutine { reference, portable, sse2, avx2, best };

// Bytes one block routine looks at.
inline constexpr std::size_t block_size = 64;

// The bytes of one block as bit masks, bit i for the block's byte i.
struct BlockMasks {
  std::uint64_t cr = 0;  // exactly the CR bytes
  std::uint64_t lf = 0;  // exactly the LF bytes
  // Every line end and NUL, every candidate that the pair filter (where the
  // routine applies it) lets through, and possibly some ordinary bytes (the
  // caller confirms against first_char_class).
  std::uint64_t stops = 0;
};

// A run of whole blocks that hold only ordinary bytes and line ends, no
// line of them reaching the break threshold.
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
};

struct SkipPlan;
using BlockRoutine = BlockMasks (*)(const SkipPlan& plan,
                                    const std::uint8_t* block);
// Takes line blocks from run.position on while a block and the byte behind
// it lie before `end`.
using LineRoutine = void (*)(const SkipPlan& plan, const std::uint8_t* data,
                             std::size_t end, LineBlocks& run);
// The first byte in [position, limit) whose class is not ordinary, or limit.
using StopRoutine = std::size_t (*)(const SkipPlan& plan,
                                    const std::uint8_t* data,
                                    std::size_t position, std::size_t limit);

// The tables of the block routines and of the pair filter; built once.
struct SkipPlan {
  ScanRoutine routine = ScanRoutine::reference;  // what was chosen
  BlockRoutine classify = nullptr;
  LineRoutine take_lines = nullptr;
  StopRoutine find_stop = nullptr;
  const ByteTable* classes = nullptr;  // first_char_class
  const SearchSettings* settings = nullptr;
  const Tables* tables = nullptr;
  // The SSE2 routine's tests: a byte stops where (byte | or_mask) == value.
  std::array<std::uint8_t, 8> or_masks{};
  std::array<std::uint8_t, 8> values{};
  int tests = 0;
  // The AVX2 routine's nibble tables: a byte may stop where the entries of
  // its low and its high nibble share a bit.
  std::array<std::uint8_t, 16> low_nibbles{};
  std::array<std::uint8_t, 16> high_nibbles{};
  // The same for the pair filter, a bit for each string (two share one
  // past eight): the first byte's bits, and the second byte's.
  std::array<std::uint8_t, 16> first_low{};
  std::array<std::uint8_t, 16> first_high{};
  std::array<std::uint8_t, 16> second_low{};
  std::array<std::uint8_t, 16> second_high{};
  // The pair filter: the slots a first byte and a second byte can start.
  // Unused under option h, where trying a string changes the data.
  bool pair_filter = false;
  std::array<std::uint16_t, 256> first_slots{};
  std::array<std::uint16_t, 256> second_slots{};
  std::uint16_t single_slots = 0;  // strings of one character
};

// Builds the plan for the compiled strings and picks the block routine:
// `wanted` if this CPU runs it and it can hold the stop bytes, else the
// portable one. Call it once the tables are complete.
SkipPlan compile_skip_plan(const SearchSettings& settings, const Tables& tables,
                           ScanRoutine wanted);

// Whether this CPU runs the routine.
bool routine_available(ScanRoutine routine);

// Whether some string may begin at `position` of `data` (`length` bytes
// valid), by its first two bytes; false only where test_position fails.
inline bool pair_may_match(const SkipPlan& plan, const std::uint8_t* data,
                           std::size_t length, std::size_t position) {
  const std::uint16_t first = plan.first_slots[data[position]];
  const std::uint16_t second = position + 1 < length
                                   ? plan.second_slots[data[position + 1]]
                                   : plan.single_slots;
  return (first & second) != 0;
}

// Whether the candidate at `position` may be passed over as if it were an
// ordinary byte: trying it fails and changes nothing. Never under option h.
bool candidate_passes(const SkipPlan& plan, const std::uint8_t* data,
                      std::size_t length, std::size_t position);

}  // namespace kws
