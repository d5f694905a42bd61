// The candidate filter: which bytes its fingerprint probes, and searches
// aimed at what it passes over, each listing through every scanner, read
// size and starting offset (ScanTester).
#include "fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "testing/scan_tester.h"

namespace kws {
namespace {

using testing::ScanTester;

constexpr const char* header = "+- Searching> f.txt\r\n";

std::vector<std::size_t> probe_offsets(const Fingerprint& filter) {
  std::vector<std::size_t> offsets;
  offsets.reserve(static_cast<std::size_t>(filter.probe_count));
  for (int i = 0; i < filter.probe_count; ++i) {
    offsets.push_back(filter.probes[static_cast<std::size_t>(i)].offset);
  }
  return offsets;
}

bool probes(const Fingerprint& filter, std::size_t offset) {
  const std::vector<std::size_t> offsets = probe_offsets(filter);
  return std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
}

TEST(Fingerprint, ProbesTheRarestBytesOfAString) {
  const SearchSettings settings;
  const std::vector<std::string_view> terms = {"thequiz"};
  const CompiledSearch search = compile_search(settings, terms);
  const Fingerprint& filter = search.plan().fingerprint();
  ASSERT_TRUE(filter.active);
  EXPECT_TRUE(filter.vectored);
  // The z is the rarest byte; the t, h and e, the commonest, are not
  // looked at.
  EXPECT_TRUE(probes(filter, 6));
  for (const std::size_t common : {0U, 1U, 2U}) {
    EXPECT_FALSE(probes(filter, common)) << common;
  }
  EXPECT_EQ(filter.reach, std::size_t{6});
}

TEST(Fingerprint, LetsThroughBothCasesUnlessOptionCSaysOtherwise) {
  // The fingerprint looks at the last byte; the full compare at them all.
  struct Case {
    bool case_sensitive;
    std::string_view data;
    bool fits;
    bool matches;
  };
  const Case cases[] = {
      {false, "THEQUIZ", true, true},   {false, "theQuiz", true, true},
      {false, "thequiz", true, true},   {false, "thekuiz", true, false},
      {false, "thequix", false, false}, {true, "theQuiZ", true, true},
      {true, "thequiz", false, false},  {true, "THEQUIZ", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    SearchSettings settings;
    settings.case_sensitive = c.case_sensitive ? 1 : 0;
    const std::vector<std::string_view> terms = {"theQuiZ"};
    const CompiledSearch search = compile_search(settings, terms);
    const Fingerprint& filter = search.plan().fingerprint();
    ASSERT_EQ(probe_offsets(filter), std::vector<std::size_t>{6});
    std::vector<std::uint8_t> data(c.data.begin(), c.data.end());
    const std::size_t length = data.size();
    data.resize(length + scan_padding, 0);
    EXPECT_EQ(fingerprint_slots(filter, data.data(), length, 0) != 0, c.fits);
    EXPECT_EQ(candidate_passes(filter, data.data(), length, 0), !c.matches);
  }
}

TEST(Fingerprint, WhatTheVectorRoutineCannotProbeIsNotFiltered) {
  // A fingerprint of one value under every probe is compared, not looked
  // up by nibbles.
  struct Case {
    const char* name;
    std::vector<std::string_view> terms;
    bool strip_high_bit;
    bool active;
    bool vectored;
    bool compared;
  };
  const Case cases[] = {
      {"one byte", {"q"}, false, true, true, true},
      {"one string", {"thequiz"}, false, true, true, true},
      {"sixteen strings",
       {"a1/b2/c3/d4/e5/f6/g7/h8/i9/j0/k1/l2/m3/n4/o5/p6"},
       false,
       true,
       true,
       false},
      {"periods only", {"..", "x"}, false, true, false, false},
      {"option h", {"zoo"}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSettings settings;
    settings.strip_high_bit = c.strip_high_bit ? 1 : 0;
    const CompiledSearch search = compile_search(settings, c.terms);
    ASSERT_EQ(search.result(), TermResult::ok);
    const Fingerprint& filter = search.plan().fingerprint();
    EXPECT_EQ(filter.active, c.active);
    EXPECT_EQ(filter.active && filter.vectored, c.vectored);
    EXPECT_EQ(filter.active && filter.compared, c.compared);
  }
}

// Lines of fixed columns as in the launcher's records: a year 1933 to 1987
// in every line, scores, few letters of any one kind.
std::string record_lines(std::size_t count) {
  static constexpr std::string_view teams[] = {
      "Oakland Raiders", "Baltimore Colts", "St. Louis Cardinals",
      "Kansas City Chiefs", "Miami Dolphins"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "NAC   (XV)     " + std::to_string(1933 + (i * 7) % 55) + "  SW  ";
    text += teams[i % 5];
    text += "   " + std::to_string(i % 47) + "-" + std::to_string(i % 13);
    text += "  NE  Coach Wilho Naholy\r\n";
  }
  return text;
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Fingerprint, ProbesChosenForTheBytesOfTheData) {
  const std::string records = record_lines(200);
  const std::string z_only(4000, 'z');
  struct Case {
    const char* name;
    std::string_view term;
    const std::string* sample;  // none: the model of text
    std::vector<std::size_t> offsets;
  };
  const Case cases[] = {
      // Every digit is rare in text: the first two bytes are probed.
      {"a year in text", "1972", nullptr, {0, 1}},
      // Among the years, 1 and 9 stand in every line; 7 and 2 less often.
      {"a year among years", "1972", &records, {2, 3}},
      {"a name in text", "dolphins", nullptr, {3, 2}},
      // The records hold many l: the d is probed instead.
      {"a name among records", "dolphins", &records, {3, 0}},
      // The z, rarest in text, is the commonest byte of the sample; the q,
      // which the sample lacks, rules out nearly every byte alone.
      {"a quiz in text", "quiz", nullptr, {3}},
      {"a quiz among z", "quiz", &z_only, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings;
    const std::vector<std::string_view> terms = {c.term};
    const CompiledSearch search = compile_search(settings, terms);
    const ByteFrequencies frequencies =
        c.sample ? sample_frequencies(as_bytes(*c.sample)) : text_frequencies();
    ProbeOffsets expected;
    for (const std::size_t offset : c.offsets) {
      expected.offsets[static_cast<std::size_t>(expected.count++)] = offset;
    }
    EXPECT_EQ(choose_probes(settings, search.tables(), every_slot, frequencies),
              expected);
    const Fingerprint filter =
        plan_fingerprint(settings, search.tables(), every_slot, frequencies);
    EXPECT_EQ(offsets_of(filter), expected);
    EXPECT_EQ(probe_offsets(filter), c.offsets);
  }
}

TEST(Fingerprint, SampleFrequenciesLeanOnTheModelOfText) {
  // The model of text stands in for 64 bytes of a sample.
  const ByteFrequencies none = sample_frequencies({});
  const std::string sevens(192, '7');
  const ByteFrequencies seven = sample_frequencies(as_bytes(sevens));
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::uint32_t model = text_frequencies()[b];
    EXPECT_EQ(none[b], model);
    EXPECT_EQ(seven[b], b == '7' ? (192U * 1000000 + 64 * model) / 256
                                 : 64 * model / 256);
  }
}

// Searches where the fingerprint decides what is passed over.
TEST(Fingerprint, PassesOverOnlyWhatCannotMatch) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string text;
    std::string listed;
  };
  const std::string long_string = std::string(29, 's') + "jq";
  const std::string edge_filler(40, '-');
  const Case cases[] = {
      {"rarest bytes past the start",
       {"-l", "thequiz"},
       "the quiz\r\nTHEQUIZ here\r\nthequi\r\nxtheQuizx\r\nthequi",
       "2:THEQUIZ here\r\n4:xtheQuizx\r\n"},
      {"a period the end of the file cuts off",
       {"-l", "quiz."},
       "a quiz.\r\nquiz",
       "1:a quiz.\r\n"},
      {"one-byte strings",
       {"-l", "q/z/7"},
       "aaa\r\nbQb\r\nccc\r\n7\r\nz",
       "2:bQb\r\n4:7\r\n5:z\r\n"},
      {"bytes from 128, which no case folds",
       {"-l", "caf\xE9"},
       "CAF\xE9\r\ncaf\xC9\r\ncafe\r\n",
       "1:CAF\xE9\r\n"},
      {"option h strips bit 7 from the data compared",
       {"-hl", "zoo"},
       "\xFA\xEF\xEF\r\nzo\r\nzo\xEF\r\n",
       "1:zoo\r\n3:zoo\r\n"},
      {"sixteen strings sharing their rare bytes",
       {"-l",
        "qza0/qzb1/qzc2/qzd3/qze4/qzf5/qzg6/qzh7/qzi8/qzj9/qzk0/qzl1/"
        "qzm2/qzn3/qzo4/qzp5"},
       "qza1\r\nQZP5\r\nqzh\r\nzqzn3\r\nqz",
       "2:QZP5\r\n4:zqzn3\r\n"},
      // Slots 0 and 8 share a bucket bit of the nibble tables: a byte that
      // fits one of them under each probe passes the vector routine.
      {"strings of a bucket fit different probes",
       {"-l", "xaaaa/bbbbbbbbbb/cccccccc/dddddd/eeeee/ffff/ggg/iii/hhhhq"},
       "haaaa\r\nxhhhq\r\nhhhhq\r\nxaaaa\r\n",
       "3:hhhhq\r\n4:xaaaa\r\n"},
      {"a long string across a block edge",
       {"-l", long_string},
       edge_filler + long_string + "\r\n" + edge_filler +
           long_string.substr(0, 30) + "\r\n" + long_string,
       "1:" + edge_filler + long_string + "\r\n3:" + long_string + "\r\n"},
      {"capitals in every word of a long string",
       {"-l", "abcdefghijklmnopqrstuvwxyz01234"},
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\r\nabcdefghijklmnopqrstuvwxyz0123\r\n"
       "abcdefghijklmnopqrstuvwxyZ01234\r\n",
       "1:ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\r\n"
       "3:abcdefghijklmnopqrstuvwxyZ01234\r\n"},
      {"option w after and before the string",
       {"-wl", "quiz"},
       "quizzes\r\nquiz\r\nxquiz\r\n(quiz)",
       "2:quiz\r\n4:(quiz)\r\n"},
      {"option c", {"-cl", "QuiZ"}, "quiz\r\nQuiZ\r\nQUIZ", "2:QuiZ\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTester(c.arguments, c.text).expect(header + c.listed);
  }
}

}  // namespace
}  // namespace kws
