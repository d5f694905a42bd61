// The plan's block routines against a byte-by-byte walk: where find_stop
// and take_lines stop, for every byte value at every offset of a block, in
// each routine this CPU runs.
#include "skip_plan.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "line_ends.h"
#include "testing/scan_tester.h"

namespace kws {
namespace {

std::string routine_label(ScanRoutine routine) {
  return "routine " + std::to_string(static_cast<int>(routine));
}

// One-letter strings that together hold every letter, some digits and
// punctuation and a high byte, a few at a time so that the SSE2 routine can
// hold their stop bytes.
const std::vector<std::vector<std::string_view>>& letter_sets() {
  static const std::vector<std::vector<std::string_view>> sets = {
      {"a", "b", "c", "d", "e", "f", "g"},
      {"h", "i", "j", "k", "l", "m", "n"},
      {"o", "p", "q", "r", "s", "t", "u"},
      {"v", "w", "x", "y", "z"},
      {"0", "5", "9", "."},
      {"\xE9", "\x7F", "@", "["},
  };
  return sets;
}

// Under option h, with no fingerprint, the AVX2 routine's own nibble
// tables; every letter and its value plus 128 stop.
const std::vector<std::vector<std::string_view>>& strip_sets() {
  static const std::vector<std::vector<std::string_view>> sets = {
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"},
      {"n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"},
  };
  return sets;
}

// Stop bytes are placed in the first two blocks and across their edges.
constexpr std::size_t offsets = 2 * block_size + 2;
// The data the routines are given: every stop placed lies in a block that
// take_lines takes whole.
constexpr std::size_t limit = 4 * block_size;

// `limit` bytes of the filler with `byte` at `offset`, then what a routine
// may read past its limit (the padding), zero as behind the scan's data.
std::vector<std::uint8_t> block_with(std::uint8_t byte, std::size_t offset,
                                     std::string_view filler) {
  std::vector<std::uint8_t> data(limit + scan_padding, 0);
  for (std::size_t i = 0; i < limit; ++i) {
    data[i] = static_cast<std::uint8_t>(filler[i % filler.size()]);
  }
  data[offset] = byte;
  return data;
}

// Every byte value at every offset of a block: find_stop must stop at it
// exactly where first_char_class does not call it ordinary.
void expect_stops_at_every_stop_byte(const SkipPlan& plan,
                                     const ByteTable& classes) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const bool stops = classes[byte] != ordinary_byte;
    // Walks from 0 and from 5 meet the byte at every offset of a block and
    // on both sides of the edge between two.
    for (std::size_t offset = 5; offset < block_size + 6; ++offset) {
      const std::vector<std::uint8_t> data = block_with(byte, offset, "#");
      for (const std::size_t from : {std::size_t{0}, std::size_t{5}}) {
        const std::size_t stop = plan.find_stop(data.data(), from, limit);
        if (stop != (stops ? offset : limit)) {
          ADD_FAILURE() << "byte " << value << " at " << offset << " from "
                        << from << ": stopped at " << stop;
        }
      }
    }
  }
}

TEST(SkipPlan, FindStopStopsAtTheFirstStopByteInEveryRoutine) {
  const SearchSettings settings;
  for (const ScanRoutine routine : testing::fast_routines()) {
    for (const std::vector<std::string_view>& terms : letter_sets()) {
      SCOPED_TRACE(routine_label(routine) + ", strings from " +
                   std::string(terms.front()));
      const CompiledSearch search = compile_search(settings, terms, routine);
      ASSERT_EQ(search.plan().routine(), routine);
      expect_stops_at_every_stop_byte(search.plan(),
                                      search.tables().first_char_class);
    }
  }
}

TEST(SkipPlan, FindStopStopsAtTheFirstStopByteUnderOptionH) {
  SearchSettings settings;
  settings.strip_high_bit = 1;
  for (const ScanRoutine routine : testing::fast_routines()) {
    for (const std::vector<std::string_view>& terms : strip_sets()) {
      SCOPED_TRACE(routine_label(routine) + ", strings from " +
                   std::string(terms.front()));
      const CompiledSearch search = compile_search(settings, terms, routine);
      // So many stop bytes are more than the SSE2 routine holds.
      if (search.plan().routine() != routine) continue;
      expect_stops_at_every_stop_byte(search.plan(),
                                      search.tables().first_char_class);
    }
  }
}

// Where a byte-by-byte walk from 0 would stop for take_lines: the first NUL
// or candidate not passed over, with the line ends before it. Only a
// candidate is passed over: the fingerprint says nothing of a NUL.
struct WalkStop {
  std::size_t at = 0;
  std::uint64_t lines = 0;
  std::size_t line_start = 0;
};

WalkStop walk_to_stop(const SkipPlan& plan, const ByteTable& classes,
                      const std::vector<std::uint8_t>& data) {
  WalkStop walk;
  for (std::size_t at = 0; at < limit; ++at) {
    const std::uint8_t byte = data[at];
    if (is_line_end(byte)) {
      if (pairs_with(byte, data[at + 1])) ++at;
      ++walk.lines;
      walk.line_start = at + 1;
    } else if (classes[byte] != ordinary_byte &&
               (classes[byte] != candidate_byte ||
                !plan.passes_over(data.data(), limit, at))) {
      walk.at = at;
      return walk;
    }
  }
  walk.at = limit;
  return walk;
}

// Every byte value at every offset of the first two blocks of `filler`:
// take_lines of `plan` must stop where the byte walk with `walked` stops,
// with the same line ends taken.
void expect_lines_as_walked(const SkipPlan& plan, const SkipPlan& walked,
                            const ByteTable& classes, std::string_view filler) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      const std::vector<std::uint8_t> data = block_with(byte, offset, filler);
      const WalkStop walk = walk_to_stop(walked, classes, data);
      if (walk.at >= offsets) continue;  // a stop of the filler's own
      LineBlocks run;
      run.threshold = break_distance + 1;
      run.data_length = limit;
      plan.take_lines(data.data(), limit, run);
      if (!run.at_stop || run.position != walk.at || run.lines != walk.lines ||
          run.line_start != walk.line_start) {
        ADD_FAILURE() << "byte " << value << " at " << offset << ": stopped at "
                      << run.position << " (" << run.at_stop << "), "
                      << run.lines << " lines, the last from " << run.line_start
                      << "; the walk stops at " << walk.at << ", " << walk.lines
                      << " lines, the last from " << walk.line_start;
      }
    }
  }
}

TEST(SkipPlan, TakeLinesStopsWhereTheByteWalkStopsInEveryRoutine) {
  struct Case {
    const char* name;
    std::vector<std::string_view> terms;
    std::string_view filler;  // short lines, ending in CR LF, LF or CR
  };
  const Case cases[] = {
      {"letters, CR LF", {"a", "k", "q", "z"}, "Horse#20\r\n"},
      {"letters, LF", {"Q", "z"}, "##__#\n"},
      {"pairs passed over", {"zq", "ab", ".x"}, "#z#a#\r\n#q\r"},
      {"digits", {"19", "7"}, "..=..//\n\r"},
      // The byte placed completes a string whose rare bytes the
      // fingerprint probes past its first one, or spoils one.
      {"rare bytes past the start", {"thequiz", "jq", "x"}, "thequi##\r\n"},
      {"a long string's last bytes",
       {"sssssssssssssssssssssssssssssjq"},
       "sssssssssssssssssssssssssssssj#\n"},
      {"a bucket's strings under different probes",
       {"xaaaa", "b", "c", "d", "e", "f", "g", "i", "hhhhq"},
       "#haaaa#xhhhq\r"},
  };
  const SearchSettings settings;
  for (const ScanRoutine routine : testing::fast_routines()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(routine_label(routine) + ", " + c.name);
      const CompiledSearch search = compile_search(settings, c.terms, routine);
      const SkipPlan& plan = search.plan();
      const ByteTable& classes = search.tables().first_char_class;
      expect_lines_as_walked(plan, plan, classes, c.filler);
    }
  }
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SkipPlan, ProbesChosenForTheDataStopWhereTheWalkStops) {
  struct Case {
    const char* name;
    std::vector<std::string_view> terms;
    std::string_view sample;  // repeated to 4 KiB
    std::string_view filler;  // short lines, ending in CR LF, LF or CR
  };
  const Case cases[] = {
      {"a year among years", {"1972"}, "1953 1977 1939 1982 ", "1979 19#2\r\n"},
      {"a quiz among z", {"quiz"}, "zzzzzzz\r\n", "zzzzz#q\r\n"},
      {"a byte the data lacks wants one probe",
       {"eat"},
       "at ta tat\r\n",
       "ate tea\n"},
      {"bytes all common want more probes",
       {"xqz"},
       "xqz zqx\r\n",
       "xqz#xq\r\n"},
      {"two terms, one of them common",
       {"dolphins", "coach"},
       "Coach Miami Dolphins Coach Baltimore Colts\r\n",
       "Coach Dolphin#\r\n"},
      {"strings of a bucket",
       {"xaaaa", "b", "c", "d", "e", "f", "g", "i", "hhhhq"},
       "hhhhhhhhqqqq\r",
       "#haaaa#xhhhq\r"},
  };
  const SearchSettings settings;
  for (const ScanRoutine routine : testing::fast_routines()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(routine_label(routine) + ", " + c.name);
      const CompiledSearch search = compile_search(settings, c.terms, routine);
      const SkipPlan& base = search.plan();
      std::string sample;
      while (sample.size() < 4096) sample += c.sample;
      const ByteFrequencies frequencies = sample_frequencies(as_bytes(sample));
      const ProbeOffsets chosen =
          choose_probes(settings, search.tables(), every_slot, frequencies);
      // The sample was made to move the probes.
      ASSERT_NE(chosen, offsets_of(base.fingerprint()));
      const SkipPlan fitted(base, frequencies);
      EXPECT_EQ(offsets_of(fitted.fingerprint()), chosen);
      EXPECT_TRUE(fitted.skips());
      const ByteTable& classes = search.tables().first_char_class;
      expect_lines_as_walked(fitted, base, classes, c.filler);
      // Back to the probes for text, and again the same: nothing rebuilt.
      SkipPlan refitted(base, frequencies);
      EXPECT_TRUE(refitted.refit(text_frequencies()));
      EXPECT_EQ(offsets_of(refitted.fingerprint()),
                offsets_of(base.fingerprint()));
      EXPECT_FALSE(refitted.refit(text_frequencies()));
      EXPECT_EQ(refitted.routine(), base.routine());
      expect_lines_as_walked(refitted, base, classes, c.filler);
    }
  }
}

TEST(SkipPlan, ProbesChangeOnlyForTheGainAskedFor) {
  // In text every digit is as rare: the probes chosen for text let through
  // as many bytes as those chosen for years, 7 and 2, and differ from them.
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"1972"};
  const CompiledSearch search = compile_search(settings, terms);
  const ByteFrequencies years =
      sample_frequencies(as_bytes("1953 1977 1939 1982 1964\r\n"));
  SkipPlan plan(search.plan(), years);
  const ProbeOffsets for_years = offsets_of(plan.fingerprint());
  ASSERT_NE(for_years, offsets_of(search.plan().fingerprint()));
  EXPECT_FALSE(plan.refit(years, 2.0));
  EXPECT_FALSE(plan.refit(text_frequencies(), 2.0));
  EXPECT_EQ(offsets_of(plan.fingerprint()), for_years);
  EXPECT_TRUE(plan.refit(text_frequencies()));
  // Back to the years: far fewer of their bytes let through.
  EXPECT_TRUE(plan.refit(years, 2.0));
  EXPECT_EQ(offsets_of(plan.fingerprint()), for_years);
}

TEST(SkipPlan, CountsTheCandidatesComparedForNothing) {
  // 1 and 9 are the probes for text: 1939 and 1918 fit them, and only 1972 is
  // found; the x and the 2 fit nothing.
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"1972"};
  for (const ScanRoutine routine : testing::fast_routines()) {
    SCOPED_TRACE(routine_label(routine));
    const CompiledSearch search = compile_search(settings, terms, routine);
    SkipPlan plan(search.plan(), text_frequencies());
    std::uint32_t wasted = 0;
    plan.count_wasted_stops(&wasted);
    const std::string_view text = "1939 x 1972 2 1918";
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.resize(text.size() + scan_padding, 0);
    std::size_t passed = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (plan.passes_over(data.data(), text.size(), at)) ++passed;
    }
    EXPECT_EQ(passed, text.size() - 1);
    EXPECT_EQ(wasted, 2U);
    // A plan built again keeps counting there.
    wasted = 0;
    ASSERT_TRUE(plan.refit(sample_frequencies(as_bytes("1939 1919 "))));
    for (std::size_t at = 0; at < text.size(); ++at) {
      plan.passes_over(data.data(), text.size(), at);
    }
    EXPECT_EQ(wasted, 0U);
    EXPECT_EQ(search.plan().fingerprint().wasted_stops, nullptr);
  }
}

}  // namespace
}  // namespace kws
