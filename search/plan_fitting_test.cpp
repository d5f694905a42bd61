// The choice of a scanner's probes and rare plan, pass by pass, told the
// costs of each pass and the bytes ahead, without a scan.
#include "plan_fitting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "fingerprint.h"
#include "scan_buffer.h"
#include "settings.h"

namespace kws {
namespace {

// More candidates compared for nothing in a pass than this: the probes are
// looked at again.
constexpr std::uint32_t few_wasted = refill_size / 512;
// Bytes ahead given at each pass: twice the sample the probes are chosen
// for.
constexpr std::size_t ahead_size = 16384;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string repeated(std::string_view line) {
  std::string bytes;
  while (bytes.size() < ahead_size) bytes += line;
  return bytes;
}

TEST(PlanFitting, LooksAtTheProbesAgainAfterLongerWaits) {
  // Each sample of years makes the probes of 1972 move away from its own
  // common digits; every look that finds the data changed moves them.
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"1972"};
  const CompiledSearch search = compile_search(settings, terms);
  const std::string ones = repeated("1919 9191 1999\r\n");
  const std::string sevens = repeated("7272 2727 2777\r\n");
  const ProbeOffsets for_text = offsets_of(search.plan().fingerprint());
  const ProbeOffsets for_ones =
      offsets_of(SkipPlan(search.plan(), sample_frequencies(as_bytes(ones)))
                     .fingerprint());
  const ProbeOffsets for_sevens =
      offsets_of(SkipPlan(search.plan(), sample_frequencies(as_bytes(sevens)))
                     .fingerprint());
  ASSERT_NE(for_ones, for_text);
  ASSERT_NE(for_ones, for_sevens);
  const ProbeOffsets* const text = &for_text;
  const ProbeOffsets* const ones_probes = &for_ones;
  const ProbeOffsets* const sevens_probes = &for_sevens;
  struct Pass {
    const char* what;
    bool new_file;
    bool ones_ahead;  // else the sevens
    std::uint32_t wasted;
    int times;
    const ProbeOffsets* after;  // the probes after the passes
  };
  constexpr std::uint32_t many = few_wasted + 1;
  const Pass passes[] = {
      {"few wasted: no look", false, true, few_wasted, 3, text},
      {"many: a look, then one pass waits", false, true, many, 1, ones_probes},
      {"waiting", false, false, many, 1, ones_probes},
      {"a look", false, false, many, 1, sevens_probes},
      {"two passes wait, the cheap one too", false, true, 0, 2, sevens_probes},
      {"a look, then four wait", false, true, many, 1, ones_probes},
      {"waiting", false, false, many, 4, ones_probes},
      {"a look, then eight wait", false, false, many, 1, sevens_probes},
      {"waiting", false, true, many, 8, sevens_probes},
      {"a look, then sixteen wait", false, true, many, 1, ones_probes},
      {"a new file: text again", true, true, 0, 1, text},
      {"its first look waits for nothing", false, true, many, 1, ones_probes},
      {"waiting", false, true, many, 1, ones_probes},
      {"a look that changes nothing, then two wait", false, true, many, 1,
       ones_probes},
      {"waiting", false, false, many, 2, ones_probes},
      {"a look", false, false, many, 1, sevens_probes},
  };
  PlanFitting fitting(search);
  ASSERT_EQ(fitting.rare_plan(), nullptr);
  fitting.start_file();
  int number = 0;
  for (const Pass& pass : passes) {
    SCOPED_TRACE(std::to_string(number++) + ": " + pass.what);
    if (pass.new_file) fitting.start_file();
    for (int i = 0; i < pass.times; ++i) {
      fitting.costs().wasted_stops = pass.wasted;
      fitting.after_pass(as_bytes(pass.ones_ahead ? ones : sevens));
    }
    EXPECT_EQ(offsets_of(fitting.plan().fingerprint()), *pass.after);
    EXPECT_EQ(fitting.costs().wasted_stops, 0U);
  }
}

TEST(PlanFitting, WaitsAtMostSixtyFourPassesBetweenLooks) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"1972"};
  const CompiledSearch search = compile_search(settings, terms);
  const std::string samples[] = {repeated("1919 9191 1999\r\n"),
                                 repeated("7272 2727 2777\r\n")};
  PlanFitting fitting(search);
  fitting.start_file();
  // Looks after waits of 0, 1, 2, ... 32 passes, then 64 again and again:
  // each look is at a sample the probes were not chosen for.
  std::vector<int> waits;
  int waited = 0;
  std::size_t sample = 0;
  ProbeOffsets probes = offsets_of(fitting.plan().fingerprint());
  for (int i = 0; i < 265; ++i) {
    fitting.costs().wasted_stops = few_wasted + 1;
    fitting.after_pass(as_bytes(samples[sample]));
    const ProbeOffsets now = offsets_of(fitting.plan().fingerprint());
    if (now == probes) {
      ++waited;
      continue;
    }
    waits.push_back(waited);
    waited = 0;
    probes = now;
    sample ^= 1;
  }
  const std::vector<int> expected = {0, 1, 2, 4, 8, 16, 32, 64, 64, 64};
  EXPECT_EQ(waits, expected);
}

TEST(PlanFitting, ByteByByteWalkKeepsTheProbesForText) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"1972"};
  const CompiledSearch search =
      compile_search(settings, terms, ScanRoutine::reference);
  const std::string ones = repeated("1919 9191 1999\r\n");
  PlanFitting fitting(search);
  fitting.start_file();
  for (int i = 0; i < 4; ++i) {
    fitting.costs().wasted_stops = 1000;
    fitting.after_pass(as_bytes(ones));
  }
  EXPECT_FALSE(fitting.plan().skips());
  EXPECT_EQ(offsets_of(fitting.plan().fingerprint()),
            offsets_of(search.plan().fingerprint()));
}

TEST(PlanFitting, TriesTheRarePlansAndKeepsTheCheapest) {
  // A pass's cost: its wasted candidates, and eight for each line the rare
  // plan stopped in. A trial tries each plan for one pass; the next waits
  // 16 passes, then for the one kept to cost more than twice its trial and
  // 64; each later trial waits twice as long as the last.
  SearchSettings settings;
  settings.and_all = 1;
  const std::vector<std::string_view> terms = {"1972", "dolphins", "coach"};
  const CompiledSearch search = compile_search(settings, terms);
  ASSERT_EQ(search.rare_plan_count(), 3);
  const std::string text = repeated("the coach of the dolphins in 1972\r\n");
  struct Pass {
    const char* what;
    bool new_file;
    std::uint32_t rare_lines;
    int times;
    int in_use;  // the rare plan in use after the passes
  };
  const Pass passes[] = {
      {"the first pass starts a trial", false, 3, 1, 0},
      {"the first cost 80", false, 10, 1, 1},
      {"the second 72", false, 9, 1, 2},
      {"the third 72 as well: the second kept", false, 9, 1, 1},
      {"dear, but 16 passes wait", false, 125, 15, 1},
      {"no dearer than twice 72 and 64", false, 26, 1, 1},
      {"dearer: a trial", false, 27, 1, 0},
      {"the first cost 40", false, 5, 1, 1},
      {"the second 8", false, 1, 1, 2},
      {"the third 24", false, 3, 1, 1},
      {"32 passes wait", false, 125, 31, 1},
      {"then a trial", false, 125, 1, 0},
      {"the first cost 0", false, 0, 1, 1},
      {"the second 8", false, 1, 1, 2},
      {"the third 0: the first kept", false, 0, 1, 0},
      {"a new file: the rarest by text", true, 0, 0, 0},
      {"its first pass starts a trial, however cheap", false, 0, 1, 0},
      {"at once", false, 0, 1, 1},
  };
  PlanFitting fitting(search);
  fitting.start_file();
  ASSERT_NE(fitting.rare_plan(), nullptr);
  int number = 0;
  for (const Pass& pass : passes) {
    SCOPED_TRACE(std::to_string(number++) + ": " + pass.what);
    if (pass.new_file) fitting.start_file();
    for (int i = 0; i < pass.times; ++i) {
      fitting.costs().rare_lines = pass.rare_lines;
      fitting.after_pass(as_bytes(text));
    }
    ASSERT_NE(fitting.rare_plan(), nullptr);
    EXPECT_EQ(fitting.rare_plan()->fingerprint().tables,
              search.rare_plan(pass.in_use)->fingerprint().tables);
    EXPECT_EQ(fitting.costs().rare_lines, 0U);
  }
}

TEST(PlanFitting, ANewFileTakesTheProbesForText) {
  // Probes and rare plan chosen for records, then a new file: those for
  // text and the rarest term by the model of text.
  struct Case {
    std::vector<std::string_view> terms;
    bool and_all;
  };
  const Case cases[] = {
      {{"1972"}, false},
      {{"1972", "dolphins", "coach"}, true},
  };
  // Lines of fixed columns, a year 1933 to 1987 in each, as in the records
  // of the launcher.
  constexpr std::string_view teams[] = {"Oakland Raiders", "Baltimore Colts",
                                        "St. Louis Cardinals",
                                        "Kansas City Chiefs", "Miami Dolphins"};
  std::string records;
  for (std::size_t i = 0; records.size() < ahead_size; ++i) {
    records += "NAC   (XV)     " + std::to_string(1933 + (i * 7) % 55) +
               "  SW  " + std::string(teams[i % 5]) + "   " +
               std::to_string(i % 47) + "-" + std::to_string(i % 13) +
               "  NE  Coach Wilho Naholy\r\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.size());
    SearchSettings settings;
    settings.and_all = c.and_all ? 1 : 0;
    const CompiledSearch search = compile_search(settings, c.terms);
    PlanFitting fitting(search);
    const ProbeOffsets for_text = offsets_of(search.plan().fingerprint());
    fitting.start_file();
    // Under an AND the first pass starts a trial of the rare plans, the
    // next three try them: the last, over the year, stops least.
    const std::uint32_t rare_lines[] = {0, 9, 9, 1};
    for (const std::uint32_t lines : rare_lines) {
      fitting.costs().wasted_stops = few_wasted + 1;
      fitting.costs().rare_lines = lines;
      fitting.after_pass(as_bytes(records));
    }
    EXPECT_NE(offsets_of(fitting.plan().fingerprint()), for_text);
    if (c.and_all) {
      ASSERT_EQ(search.rare_plan_count(), 3);
      EXPECT_EQ(search.rare_group(2), 0b001);
      EXPECT_EQ(fitting.rare_plan()->fingerprint().tables,
                search.rare_plan(2)->fingerprint().tables);
    }
    fitting.start_file();
    EXPECT_EQ(offsets_of(fitting.plan().fingerprint()), for_text);
    if (c.and_all) {
      EXPECT_EQ(fitting.rare_plan()->fingerprint().tables,
                search.rare_plan()->fingerprint().tables);
    }
  }
}

}  // namespace
}  // namespace kws
