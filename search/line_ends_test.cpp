// The rule of line ends, written out shape by shape: through the byte
// walk's pairing, the block pairing with its rule at the block's edge, and
// every block routine this CPU runs, at every offset of a 64-byte block.
#include "line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "scan_buffer.h"
#include "testing/scan_tester.h"

namespace kws {
namespace {

// One line end: where it begins in the data, and its bytes.
struct LineEnd {
  std::size_t at;
  std::size_t length;
  bool operator==(const LineEnd&) const = default;
};

// A row of line-end bytes and the line ends it makes, as written.
struct Shape {
  const char* name;
  std::string_view bytes;
  std::vector<std::size_t> lengths;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"lone CR", "\r", {1}},         {"lone LF", "\n", {1}},
      {"CR LF", "\r\n", {2}},         {"LF CR", "\n\r", {2}},
      {"CR CR LF", "\r\r\n", {1, 2}}, {"LF LF CR", "\n\n\r", {1, 2}},
      {"CR LF CR", "\r\n\r", {2, 1}}, {"LF CR LF CR", "\n\r\n\r", {2, 2}},
      {"CR LF LF", "\r\n\n", {2, 1}}, {"CR CR", "\r\r", {1, 1}},
  };
  return all;
}

constexpr std::size_t data_size = 3 * block_size + 2;

// Filler bytes with the shape at `offset`.
std::string with_shape(const Shape& shape, std::size_t offset) {
  std::string data(data_size, 'x');
  data.replace(offset, shape.bytes.size(), shape.bytes);
  return data;
}

// The line ends of the shape at `offset`, from its written lengths.
std::vector<LineEnd> written(const Shape& shape, std::size_t offset) {
  std::vector<LineEnd> ends;
  for (const std::size_t length : shape.lengths) {
    ends.push_back({offset, length});
    offset += length;
  }
  return ends;
}

std::uint8_t byte_of(std::string_view data, std::size_t at) {
  return at < data.size() ? static_cast<std::uint8_t>(data[at]) : 0;
}

// The line ends found byte by byte with pairs_with.
std::vector<LineEnd> walked(std::string_view data) {
  std::vector<LineEnd> ends;
  for (std::size_t at = 0; at < data.size(); ++at) {
    if (!is_line_end(byte_of(data, at))) continue;
    const bool pair = pairs_with(byte_of(data, at), byte_of(data, at + 1));
    ends.push_back({at, pair ? 2U : 1U});
    if (pair) ++at;
  }
  return ends;
}

// The line ends found block by block with pair_line_ends, each block
// beginning where the last line end before it ended.
std::vector<LineEnd> paired_in_blocks(std::string_view data) {
  std::vector<LineEnd> ends;
  std::size_t position = 0;
  while (position < data.size()) {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    for (std::size_t i = 0; i < block_size; ++i) {
      cr |= std::uint64_t{byte_of(data, position + i) == '\r'} << i;
      lf |= std::uint64_t{byte_of(data, position + i) == '\n'} << i;
    }
    const BlockLineEnds block = pair_line_ends(cr, lf);
    EXPECT_EQ(block.firsts & block.seconds, 0U);
    EXPECT_EQ(block.firsts | block.seconds, cr | lf);
    std::size_t next = position + block_size;
    for (std::uint64_t bits = block.firsts; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(bits));
      const bool pair_inside =
          i + 1 < block_size && ((block.seconds >> (i + 1)) & 1U) != 0;
      std::size_t length = pair_inside ? 2 : 1;
      // The block's last line end may take the byte after the block.
      if (i == block_size - 1 &&
          pairs_with(byte_of(data, position + i), byte_of(data, next))) {
        length = 2;
        ++next;
      }
      ends.push_back({position + i, length});
    }
    position = next;
  }
  return ends;
}

TEST(LineEnds, EveryShapeAtEveryOffsetOfABlock) {
  for (const Shape& shape : shapes()) {
    // Offsets 62 and 63 put the shape across the block's edge; 64 onwards
    // into the second block.
    for (std::size_t offset = 0; offset < block_size + 3; ++offset) {
      SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(offset));
      const std::string data = with_shape(shape, offset);
      EXPECT_EQ(walked(data), written(shape, offset));
      EXPECT_EQ(paired_in_blocks(data), written(shape, offset));
    }
  }
}

TEST(LineEnds, BlockPairingAgreesWithTheByteWalkOnEveryShortRow) {
  // Every row of up to eight bytes of x, CR and LF, at offsets that put it
  // inside a block and across its edge.
  constexpr std::string_view alphabet = "x\r\n";
  for (std::size_t length = 1; length <= 8; ++length) {
    std::size_t rows = 1;
    for (std::size_t i = 0; i < length; ++i) rows *= alphabet.size();
    for (std::size_t row = 0; row < rows; ++row) {
      std::string bytes;
      for (std::size_t i = 0, r = row; i < length; ++i, r /= alphabet.size()) {
        bytes.push_back(alphabet[r % alphabet.size()]);
      }
      for (const std::size_t offset : {0U, 17U, 60U, 63U}) {
        std::string data(data_size, 'x');
        data.replace(offset, bytes.size(), bytes);
        EXPECT_EQ(paired_in_blocks(data), walked(data))
            << "row of " << length << " bytes, number " << row << " at "
            << offset;
      }
    }
  }
}

TEST(LineEnds, LookAheadEndsAtTheFirstBlankOrLineEnd) {
  // Each stopping byte at each offset of rows of every other byte value,
  // looked at from offsets around a word's edge and to ends before, at and
  // after it; a stop is found in [from, to) only.
  constexpr std::size_t row_size = 40;
  for (const std::uint8_t stop :
       {std::uint8_t{' '}, std::uint8_t{'\r'}, std::uint8_t{'\n'}}) {
    for (unsigned other = 0; other < 256; ++other) {
      const auto fill = static_cast<std::uint8_t>(other);
      if (ends_look_ahead(fill)) continue;
      for (std::size_t at = 0; at < row_size; ++at) {
        std::array<std::uint8_t, row_size> row{};
        row.fill(fill);
        row[at] = stop;
        for (std::size_t from = 0; from <= 9; ++from) {
          for (const std::size_t to : {at, at + 1, row_size}) {
            if (to < from) continue;
            const std::size_t wanted = at >= from && at < to ? at : to;
            EXPECT_EQ(find_look_ahead_end(row.data(), from, to), wanted)
                << "byte " << other << ", stop " << int{stop} << " at " << at
                << ", from " << from << " to " << to;
          }
        }
      }
    }
  }
}

// The block routines this CPU runs, each with a plan that has it.
TEST(LineEnds, EveryBlockRoutineTakesEveryShapeAtEveryOffset) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"q"};
  for (const ScanRoutine routine : testing::fast_routines()) {
    const CompiledSearch search = compile_search(settings, terms, routine);
    ASSERT_EQ(search.plan().routine(), routine);
    for (const Shape& shape : shapes()) {
      for (std::size_t offset = 0; offset < block_size + 3; ++offset) {
        for (const bool keep : {false, true}) {
          SCOPED_TRACE(std::string(shape.name) + " at " +
                       std::to_string(offset) + ", routine " +
                       std::to_string(static_cast<int>(routine)) +
                       (keep ? ", keeping starts" : ""));
          const std::string data = with_shape(shape, offset);
          const auto* bytes =
              reinterpret_cast<const std::uint8_t*>(data.data());
          LineBlocks run;
          run.position = 0;
          run.threshold = break_distance + 1;
          run.data_length = data.size();
          run.keep_starts = keep;
          search.plan().take_lines(bytes, data.size(), run);
          const std::vector<LineEnd> ends = written(shape, offset);
          EXPECT_FALSE(run.at_stop);
          ASSERT_EQ(run.lines, ends.size());
          EXPECT_EQ(run.line_start, ends.back().at + ends.back().length);
          EXPECT_GE(run.position, run.line_start);
          if (!keep) continue;
          for (std::size_t k = 0; k < ends.size(); ++k) {
            EXPECT_EQ(run.starts[k], ends[k].at + ends[k].length) << k;
          }
        }
      }
    }
  }
}

TEST(LineEnds, ARunToALineEndStopsAtTheFirstInEveryRoutine) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"q"};
  for (const ScanRoutine routine : testing::fast_routines()) {
    const CompiledSearch search = compile_search(settings, terms, routine);
    for (const Shape& shape : shapes()) {
      for (std::size_t offset = 0; offset < block_size + 3; ++offset) {
        SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(offset) +
                     ", routine " + std::to_string(static_cast<int>(routine)));
        const std::string data = with_shape(shape, offset);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        LineBlocks run;
        run.position = 0;
        run.threshold = break_distance + 1;
        run.data_length = data.size();
        run.to_line_end = true;
        search.plan().take_lines(bytes, data.size(), run);
        const std::size_t first = written(shape, offset).front().at;
        // The block that holds the first line end lies wholly in the run.
        if (first / block_size * block_size + block_size >= data.size()) {
          continue;
        }
        EXPECT_TRUE(run.at_stop);
        EXPECT_EQ(run.position, first);
        EXPECT_EQ(run.lines, 0U);
      }
    }
  }
}

// Rows of lines of many lengths and line ends: blocks with no line end,
// runs of empty lines, pairs across a block's edge; more lines in all than
// the window mode keeps.
std::string many_lines(std::size_t seed) {
  constexpr std::array<std::string_view, 5> ends = {"\n", "\r\n", "\r", "\n\r",
                                                    "\n\n\n"};
  std::string data;
  std::size_t state = seed * 2654435761U + 1;
  while (data.size() < 20 * block_size) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    const std::size_t length = (state >> 33) % 90;
    data.append(length < 60 ? length : length / 8, 'x');
    data.append(ends[(state >> 20) % ends.size()]);
  }
  data.append(2 * block_size, 'x');
  return data;
}

TEST(LineEnds, TheKeptStartsAreThoseOfTheLastLinesOfTheRun) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"q"};
  for (const ScanRoutine routine : testing::fast_routines()) {
    const CompiledSearch search = compile_search(settings, terms, routine);
    for (std::size_t seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", routine " +
                   std::to_string(static_cast<int>(routine)));
      const std::string data = many_lines(seed);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
      const std::vector<LineEnd> ends = walked(data);
      // Runs that end at many places, some with fewer lines than kept.
      for (const std::size_t end :
           {data.size(), data.size() / 2, 3 * block_size + seed}) {
        LineBlocks run;
        run.position = 0;
        run.threshold = break_distance + 1;
        run.data_length = data.size();
        run.keep_starts = true;
        search.plan().take_lines(bytes, end, run);
        ASSERT_GT(run.lines, 0U);
        ASSERT_LE(run.lines, ends.size());
        const std::uint64_t kept =
            std::min<std::uint64_t>(run.lines, history_size);
        for (std::uint64_t k = run.lines - kept; k < run.lines; ++k) {
          const LineEnd& line_end = ends[static_cast<std::size_t>(k)];
          EXPECT_EQ(run.starts[k % history_size], line_end.at + line_end.length)
              << "line end " << k << " of " << run.lines << ", end " << end;
        }
        EXPECT_EQ(run.line_start,
                  ends[static_cast<std::size_t>(run.lines - 1)].at +
                      ends[static_cast<std::size_t>(run.lines - 1)].length);
      }
    }
  }
}

}  // namespace
}  // namespace kws
