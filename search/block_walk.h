// The block walk of the fast scanner, written once over a classify routine
// that turns 64 bytes into bit masks; each routine's file instantiates it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "block_scan.h"
#include "line_ends.h"
#include "scan_state.h"

namespace kws {

// The bytes of one block as bit masks, bit i for the block's byte i.
struct BlockMasks {
  std::uint64_t cr = 0;  // exactly the CR bytes
  std::uint64_t lf = 0;  // exactly the LF bytes
  // Every NUL, every candidate that the fingerprint (where the routine
  // applies it) lets through, and possibly some line ends and ordinary
  // bytes (the caller confirms against first_char_class). With cr and lf,
  // the stops of the block.
  std::uint64_t others = 0;
};

// A classify routine is a class built from the plan's tables once a run,
// so that it may hold them in registers, whose call turns the 64 bytes at
// `block` into masks and which reads no byte past block + reads().
template <typename Classify>
concept Classifier = requires(const Classify& classify, const PlanTables& plan,
                              const std::uint8_t* block) {
  Classify(plan);
  { classify(block) } -> std::same_as<BlockMasks>;
  { classify.reads() } -> std::same_as<std::size_t>;
};

// A classify routine may also hand the walk a block's lanes: what it has
// found of the 64 bytes before they are made into masks, so that the block
// most often seen costs only its LF mask. Lanes have
//   calm():  no CR, no NUL and no candidate the fingerprint lets through:
//            the LFs are the block's only stops;
//   calm_with(next): both blocks calm;
//   lf():    the mask of the LF bytes.
// A routine without them has its masks taken for lanes (PlainLanes).
struct PlainLanes {
  BlockMasks all;
  [[nodiscard]] bool calm() const {
    return (all.cr | (all.others & ~all.lf)) == 0;
  }
  [[nodiscard]] bool calm_with(const PlainLanes& next) const {
    return calm() && next.calm();
  }
  [[nodiscard]] std::uint64_t lf() const { return all.lf; }
};

template <Classifier Classify>
[[gnu::always_inline]] inline auto lanes_of(const Classify& classify,
                                            const std::uint8_t* block) {
  if constexpr (requires { classify.lanes(block); }) {
    return classify.lanes(block);
  } else {
    return PlainLanes{classify(block)};
  }
}

// The lowest and the highest set bit of a mask; first_bit(0) is 64.
[[gnu::always_inline]] inline std::size_t first_bit(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countr_zero(mask));
}
[[gnu::always_inline]] inline std::size_t last_bit(std::uint64_t mask) {
  return static_cast<std::size_t>(63 ^ std::countl_zero(mask | 1U));
}

// A run takes a block only while the byte behind it lies before the end of
// the data, so that a fingerprint's reads past the block stay in the
// padding.
static_assert(max_probe_offset < scan_padding,
              "a probe past a block's last byte reads inside the padding");

// The state of a run of line blocks. Kept in locals while the run goes:
// stores through LineBlocks inside the loop would make the compiler load
// the plan's tables again for every block.
struct BlockRun {
  std::size_t position;
  std::size_t threshold;  // the start of the last line begun + break_distance
  std::uint64_t lines;
  std::size_t breaks;  // the breaks taken
};

// What taking one block came to.
enum class BlockTaken {
  whole,           // the block and its line ends: the run goes on
  at_stop,         // the line ends before its stop: the run ends there
  over_threshold,  // nothing: a line would reach the break threshold
  at_break,        // nothing: the line is broken at run.position
  broken,  // the bytes up to a break and the break: the run goes on after it
};

// Where the line of the block at `position` that reaches the break
// threshold is broken, when that is settled without leaving the run; 0 if
// not. The bytes from `threshold` to `first_end` (the block's first line
// end or stop; `ends_line`: a line end) are ordinary or candidates passed
// over. The first ordinary byte at or after the threshold looks ahead: the
// blank it finds first is the break when no line end comes before it, and
// every byte up to it sees the same blank; the look-ahead reaches
// break_look_ahead bytes, so a blank further on is found by the first
// ordinary byte that has it within reach, if one stands before it. A blank
// behind a block without line ends or stops counts when every byte before
// it is ordinary and it lies before `end`, the end of the run. When the block's
// first line end comes before any blank, no byte up to it finds one, however
// far it lies: the line ends there unbroken, and line_unbroken is returned.
inline constexpr std::size_t line_unbroken = ~std::size_t{0};
[[gnu::always_inline]] inline std::size_t break_in_block(
    const ByteTable& classes, const std::uint8_t* data, std::size_t position,
    std::size_t threshold, std::size_t first_end, bool ends_line,
    std::size_t end) {
  const std::size_t block_end = position + first_end;
  std::size_t looker = threshold;
  while (looker < block_end && classes[data[looker]] != ordinary_byte) {
    ++looker;
  }
  if (looker >= block_end) return ends_line ? line_unbroken : 0;
  std::size_t blank = find_look_ahead_end(data, looker + 1, block_end);
  if (blank >= block_end) {
    if (ends_line) return line_unbroken;
    const std::size_t reach = std::min(block_end + break_look_ahead, end);
    if (first_end != block_size || block_end >= reach) return 0;
    blank = find_look_ahead_end(data, block_end, reach);
    if (blank >= reach || data[blank] != ' ') return 0;
    for (std::size_t at = block_end; at < blank; ++at) {
      if (classes[data[at]] != ordinary_byte) return 0;
    }
    // The ordinary byte before the blank reaches it.
    if (blank > block_end) return blank;
  }
  // The first ordinary byte that has the blank within its reach breaks the
  // line there: the looker, or a later byte before the blank.
  if (blank - looker > break_look_ahead) {
    std::size_t at = blank - break_look_ahead;
    while (at < blank && classes[data[at]] != ordinary_byte) ++at;
    if (at == blank) return 0;
  }
  return blank;
}

// The offset in the block at `position` of the first NUL or candidate that
// must be tried, or block_size; the line ends after it are dropped from
// `masks`, as the run takes only those before it.
[[gnu::always_inline]] inline std::size_t first_stop(
    const PlanTables& plan, const ByteTable& classes, const std::uint8_t* data,
    std::size_t length, std::size_t position, BlockMasks& masks) {
  for (std::uint64_t others = masks.others & ~(masks.cr | masks.lf);
       others != 0; others &= others - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(others));
    const std::uint8_t byte_class = classes[data[position + at]];
    if (byte_class == ordinary_byte) continue;
    // A candidate passed over counts as an ordinary byte, which only makes
    // the threshold test stricter.
    if (byte_class == candidate_byte &&
        candidate_passes(plan.filter, data, length, position + at)) {
      continue;
    }
    const std::uint64_t before = (std::uint64_t{1} << at) - 1;
    masks.cr &= before;
    masks.lf &= before;
    return at;
  }
  return block_size;
}

// The line ends of one block that began lines, as the window mode keeps
// them: the starts are worked out from these once per run, not one by one
// per block.
struct EndsOfBlock {
  std::size_t position;  // the block's first byte
  std::uint64_t firsts;  // bit i: a line end begins at byte i
  std::uint64_t pairs;   // bit i: that line end has two bytes
};

// The blocks with line ends that a run keeps, newest last: each begins at
// least one line, so they hold the starts of the last history_size lines.
// Only the entries written are read: the ring is left unset.
struct KeptBlocks {
  std::array<EndsOfBlock, history_size> ring;
  std::size_t count = 0;  // blocks kept in all; the oldest are overwritten
};

// Writes to `starts` the starts of the last lines the kept blocks begin,
// line end k (counted on from `first_line`) at starts[k % history_size],
// up to `lines` of them; `lines` counts the line ends of the run.
[[gnu::always_inline]] inline void write_starts(
    const KeptBlocks& kept, std::uint64_t first_line, std::uint64_t lines,
    std::array<std::size_t, history_size>& starts) {
  std::uint64_t k = lines;
  const std::size_t oldest =
      kept.count > history_size ? kept.count - history_size : 0;
  std::size_t written = 0;
  for (std::size_t block = kept.count; block-- > oldest;) {
    const EndsOfBlock& ends = kept.ring[block % history_size];
    for (std::uint64_t firsts = ends.firsts; firsts != 0;) {
      const auto at = static_cast<std::size_t>(63 - std::countl_zero(firsts));
      firsts &= ~(std::uint64_t{1} << at);
      --k;
      starts[k % history_size] =
          ends.position + at + 1 + ((ends.pairs >> at) & 1U);
      if (++written == history_size || k == first_line) return;
    }
  }
}

// Takes the line ends of the block at run.position that lie before `stop`
// (block_size: none; `stop_ends_line`: the stop is a line end's first
// byte); `keep` keeps the starts of the lines begun.
// `breaks`: a line that reaches the threshold may be broken in the run
// (break_in_block), before `end`; the breaks taken go to `breaks_taken`.
template <bool keep>
[[gnu::always_inline]] inline BlockTaken take_block(
    const ByteTable& classes, const std::uint8_t* data, std::size_t end,
    const BlockMasks& masks, std::size_t stop, bool stop_ends_line, bool breaks,
    BlockRun& run, KeptBlocks& kept,
    std::array<std::size_t, max_run_breaks>& breaks_taken) {
  const BlockLineEnds ends = pair_line_ends(masks.cr, masks.lf);
  // An ordinary byte at the threshold would run the look-ahead; lines that
  // begin in the block are shorter than the block.
  const std::size_t first_end =
      ends.firsts == 0
          ? stop
          : static_cast<std::size_t>(std::countr_zero(ends.firsts));
  if (run.position + first_end > run.threshold) {
    const std::size_t blank =
        breaks
            ? break_in_block(classes, data, run.position, run.threshold,
                             first_end, ends.firsts != 0 || stop_ends_line, end)
            : 0;
    if (blank == 0) return BlockTaken::over_threshold;
    if (blank != line_unbroken) {
      // The blank becomes a CR, which the walk takes here as the line end
      // it is then: one line with the file's own LF behind it, else no
      // line of the file, the rest keeping the line's number.
      const bool paired = pairs_with('\r', data[blank + 1]);
      if (run.breaks == max_run_breaks || (paired && blank + 1 >= end)) {
        run.position = blank;
        return BlockTaken::at_break;
      }
      breaks_taken[run.breaks++] = blank;
      run.position = blank + 1 + static_cast<std::size_t>(paired);
      run.lines += static_cast<std::uint64_t>(paired);
      run.threshold = run.position + break_distance;
      return BlockTaken::broken;
    }
    // The line ends unbroken at the block's first line end: the block is
    // taken as any other.
  }
  const BlockTaken taken =
      stop < block_size ? BlockTaken::at_stop : BlockTaken::whole;
  if (ends.firsts == 0) {
    run.position += stop;
    return taken;
  }
  // Bit i is set where the line end that byte i begins has two bytes.
  std::uint64_t pairs = ends.seconds >> 1;
  std::size_t next = run.position + stop;
  // A line end begun by the block's last byte (the block then has no stop)
  // may take the byte after it.
  if ((ends.firsts >> 63) != 0 && pairs_with(data[next - 1], data[next])) {
    pairs |= std::uint64_t{1} << 63;
    ++next;
  }
  if constexpr (keep) {
    kept.ring[kept.count++ % history_size] = {run.position, ends.firsts, pairs};
  }
  const auto last_end =
      static_cast<std::size_t>(63 - std::countl_zero(ends.firsts));
  run.lines += static_cast<std::uint64_t>(std::popcount(ends.firsts));
  run.threshold =
      run.position + last_end + 1 + ((pairs >> last_end) & 1U) + break_distance;
  run.position = next;
  return taken;
}

// The line-block run over one classify routine; `keep` keeps the starts of
// the lines begun (a template argument: the other runs pay nothing for
// it). Inlined into each routine's own function, so the AVX2 one is
// compiled for AVX2 as a whole.
//
// Most blocks hold nothing but ordinary bytes, candidates passed over and
// the line ends of an LF or of a CR LF file, no line reaching the
// threshold: the lean way takes them in a few operations on the masks,
// and the next block's place never waits for them. A CR or LF at a
// block's last byte that begins a line end is carried into the next block
// as a bit, not looked up in the data. Every other block goes the general
// way of first_stop and take_block.
template <Classifier Classify, bool keep, bool to_line_end>
[[gnu::always_inline]] inline void take_lines_run(const PlanTables& plan,
                                                  const std::uint8_t* data,
                                                  std::size_t end,
                                                  LineBlocks& lines) {
  // Read once: the full compare's calls could change them, as far as the
  // compiler knows; the classify routine's copy of its tables stays in
  // registers.
  const Classify classify(plan);
  const ByteTable& classes = *plan.classes;
  const std::size_t length = lines.data_length;
  const bool breaks = !keep && lines.find_breaks;
  // All ones where the run ends at the first line end it meets.
  constexpr std::uint64_t end_stops =
      !keep && to_line_end ? ~std::uint64_t{0} : 0;
  KeptBlocks kept;
  BlockTaken taken = BlockTaken::whole;
  // The run's state in plain locals, which stay in registers.
  std::size_t position = lines.position;
  std::size_t threshold = lines.threshold;
  std::uint64_t count = lines.lines;
  std::size_t broken = 0;  // the breaks taken
  // Bit 0 set where the last block taken the lean way ended in a CR (or
  // an LF) that begins a line end: the next byte may be its second.
  std::uint64_t carried_cr = 0;
  std::uint64_t carried_lf = 0;
  // The byte at `position` is the second of the carried line end.
  const auto take_carried = [&] {
    ++position;
    threshold = position + break_distance;
    if constexpr (keep) {
      kept.ring[(kept.count - 1) % history_size].pairs |= std::uint64_t{1}
                                                          << 63;
    }
  };
  // Takes the block at `position` whose line ends are the LFs `lf`, the
  // last line of it reaching `new_threshold`.
  const auto take_calm = [&](std::uint64_t lf, std::size_t new_threshold) {
    count += static_cast<std::uint64_t>(std::popcount(lf));
    threshold = new_threshold;
    if constexpr (keep) {
      if (lf != 0) kept.ring[kept.count++ % history_size] = {position, lf, 0};
    }
    carried_lf = lf >> 63;
    position += block_size;
  };
  // Blocks the general way takes before the quick way is tried again:
  // where it takes no block, as in data thick with candidates or in a CR
  // LF file, it would look at each block twice.
  // Not the run's first block: the runs between hits are short, and the
  // first block shows whether the file has CRs.
  unsigned quick_rest = 1;
  unsigned quick_misses = 0;
  constexpr unsigned cr_rest = 64;
  for (;;) {
    const std::size_t quick_from = position;
    // The blocks of an LF file whose only stops are their LFs, after a
    // block that carries no CR: the LFs are the line ends. Two blocks are
    // looked at as one, the second left to the way of one block where
    // they are not both taken so.
    if (quick_rest != 0) {
      --quick_rest;
    } else if (carried_cr == 0) {
      while (position + 2 * block_size < end) {
        const auto first = lanes_of(classify, data + position);
        const auto second = lanes_of(classify, data + position + block_size);
        if (first.calm_with(second)) [[likely]] {
          const std::uint64_t lf = first.lf();
          const std::uint64_t next_lf = second.lf();
          const std::size_t next_threshold =
              lf != 0 ? position + last_bit(lf) + 1 + break_distance
                      : threshold;
          const std::size_t first_end = position + first_bit(lf);
          const std::size_t next_first_end =
              position + block_size + first_bit(next_lf);
          // Tested as one, as the lean way's tests below.
          if ((((lf | next_lf) & end_stops) == 0) & (first_end <= threshold) &
              (next_first_end <= next_threshold)) [[likely]] {
            take_calm(lf, next_threshold);
            take_calm(next_lf, next_lf != 0 ? position + last_bit(next_lf) + 1 +
                                                  break_distance
                                            : next_threshold);
            continue;
          }
        }
        if (first.calm()) {
          const std::uint64_t lf = first.lf();
          const std::size_t first_end = position + first_bit(lf);
          if (((lf & end_stops) == 0) & (first_end <= threshold)) {
            take_calm(lf, lf != 0 ? position + last_bit(lf) + 1 + break_distance
                                  : threshold);
          }
        }
        break;
      }
      if (position == quick_from) {
        quick_rest = (1U << std::min(quick_misses, 4U)) - 1;
        ++quick_misses;
      } else if (position >= quick_from + 2 * block_size) {
        quick_misses = 0;
      }
    }
    if (position + block_size >= end) [[unlikely]] {
      // The carried line end may take the byte after the last block, which
      // lies before `end`.
      if ((carried_cr | carried_lf) != 0 &&
          pairs_with(data[position - 1], data[position])) {
        take_carried();
      }
      break;
    }
    BlockMasks masks = classify(data + position);
    if (masks.cr != 0) {
      // Most likely a block of a CR LF file, whose blocks the quick way
      // leaves.
      quick_rest = cr_rest;
    }
    const std::uint64_t ends = masks.cr | masks.lf;
    // Where a first line end begins: a line end's second byte comes only
    // after its first, but for byte 0 as the second of a carried CR, and
    // then the threshold lies a line's length ahead.
    const auto first_end = static_cast<std::size_t>(std::countr_zero(ends));
    // The lines of an LF file, and those of a CR LF file: every CR but
    // one at byte 63 is followed by an LF and every LF follows a CR. Not
    // zero for any other mix of them.
    const bool lf_only = (masks.cr | carried_cr) == 0;
    const std::uint64_t mixed =
        lf_only ? 0 : (((masks.cr << 1) | carried_cr) ^ masks.lf) | carried_lf;
    // The block's first stop once first_stop has looked (it then has
    // dropped the line ends behind it from `masks`); unknown before.
    constexpr std::size_t unknown = ~std::size_t{0};
    std::size_t stop = unknown;
    // Tested as one: the outcome of each changes from block to block.
    if (((mixed | (ends & end_stops)) == 0) &
        (position + first_end <= threshold)) [[likely]] {
      // A block with candidates goes on the lean way when the fingerprint
      // passes over all of them.
      const std::uint64_t others = masks.others & ~ends;
      stop = others == 0
                 ? block_size
                 : first_stop(plan, classes, data, length, position, masks);
      if (stop == block_size) [[likely]] {
        // The bytes that begin line ends: the CRs of a CR LF block; the
        // LFs where there is no CR.
        const std::uint64_t firsts = lf_only ? masks.lf : masks.cr;
        count += static_cast<std::uint64_t>(std::popcount(firsts));
        // The last line begins after the block's last line-end byte.
        const auto last =
            static_cast<std::size_t>(63 ^ std::countl_zero(ends | 1U));
        threshold =
            ends != 0 ? position + last + 1 + break_distance : threshold;
        if constexpr (keep) {
          // Byte 0 the LF of a carried CR: that line end has two bytes.
          if (kept.count != 0) {
            kept.ring[(kept.count - 1) % history_size].pairs |=
                (carried_cr & masks.lf) << 63;
          }
          if (firsts != 0) {
            kept.ring[kept.count++ % history_size] = {
                position, firsts, (masks.lf >> 1) & masks.cr};
          }
        }
        carried_cr = masks.cr >> 63;
        carried_lf = (firsts & masks.lf) >> 63;
        position += block_size;
        continue;
      }
    }
    if ((((carried_cr & masks.lf) | (carried_lf & masks.cr)) & 1U) != 0) {
      // Byte 0 is the second of the carried line end: the block is taken
      // from the byte after it.
      take_carried();
      if (position + block_size >= end) break;
      masks = classify(data + position);
      stop = unknown;
    }
    carried_cr = 0;
    carried_lf = 0;
    BlockRun run{position, threshold, count, broken};
    if (stop == unknown) {
      stop = first_stop(plan, classes, data, length, position, masks);
    }
    bool stop_ends_line = false;
    if (const std::uint64_t line_ends = (masks.cr | masks.lf) & end_stops;
        line_ends != 0) {
      // The line ends before the stop that first_stop found: the first
      // becomes the stop.
      stop = static_cast<std::size_t>(std::countr_zero(line_ends));
      masks.cr = 0;
      masks.lf = 0;
      stop_ends_line = true;
    }
    taken = take_block<keep>(classes, data, end, masks, stop, stop_ends_line,
                             breaks, run, kept, lines.breaks);
    position = run.position;
    threshold = run.threshold;
    count = run.lines;
    broken = run.breaks;
    if (taken == BlockTaken::broken) {
      taken = BlockTaken::whole;
      continue;
    }
    if (taken != BlockTaken::whole) break;
  }
  if constexpr (keep) write_starts(kept, lines.lines, count, lines.starts);
  // Each line taken, and each break, sets the threshold from its start.
  if (count != lines.lines || broken != 0) {
    lines.line_start = threshold - break_distance;
  }
  lines.break_count = broken;
  lines.position = position;
  lines.threshold = threshold;
  lines.lines = count;
  lines.at_break = taken == BlockTaken::at_break;
  lines.at_stop = taken == BlockTaken::at_stop || lines.at_break;
}

// take_lines_run with the run's end at a line end known when compiled:
// one value fewer for the lean way to hold.
template <Classifier Classify, bool keep>
[[gnu::always_inline]] inline void take_lines_with(const PlanTables& plan,
                                                   const std::uint8_t* data,
                                                   std::size_t end,
                                                   LineBlocks& lines) {
  if (!keep && lines.to_line_end) {
    take_lines_run<Classify, keep, true>(plan, data, end, lines);
  } else {
    take_lines_run<Classify, keep, false>(plan, data, end, lines);
  }
}

// The first byte in [position, limit) that first_char_class does not call
// ordinary, byte by byte.
inline std::size_t find_stop_bytewise(const ByteTable& classes,
                                      const std::uint8_t* data,
                                      std::size_t position, std::size_t limit) {
  for (; position < limit; ++position) {
    if (classes[data[position]] != ordinary_byte) return position;
  }
  return limit;
}

// The first stop byte in [position, limit) over one classify routine; the
// bytes of a last block whose reads could pass the padding (which begins
// at or after `limit`) are walked one at a time.
template <Classifier Classify>
[[gnu::always_inline]] inline std::size_t find_stop_with(
    const PlanTables& plan, const std::uint8_t* data, std::size_t position,
    std::size_t limit) {
  const Classify classify(plan);
  const ByteTable& classes = *plan.classes;
  for (; position < limit; position += block_size) {
    if (position + classify.reads() > limit + scan_padding) {
      return find_stop_bytewise(classes, data, position, limit);
    }
    const BlockMasks masks = classify(data + position);
    std::uint64_t stops = masks.others | masks.cr | masks.lf;
    for (; stops != 0; stops &= stops - 1) {
      const std::size_t at =
          position + static_cast<std::size_t>(std::countr_zero(stops));
      if (at >= limit) return limit;
      if (classes[data[at]] != ordinary_byte) return at;
    }
  }
  return limit;
}

}  // namespace kws
