// The fast scanner against the byte-by-byte one: every case through both,
// through every block routine this CPU runs and through several read sizes,
// must write the same bytes in the same order and end the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scan_state.h"
#include "testing/fakes.h"
#include "testing/scan_tester.h"

namespace kws {
namespace {

using testing::ScanCase;
using testing::ScanOutcome;

constexpr std::size_t whole = SIZE_MAX;

// Where two transcripts first differ, with the bytes around it.
std::string first_difference(const ScanOutcome& expected,
                             const ScanOutcome& got) {
  std::size_t at = 0;
  while (at < expected.transcript.size() && at < got.transcript.size() &&
         expected.transcript[at] == got.transcript[at]) {
    ++at;
  }
  const std::size_t from = at < 120 ? 0 : at - 120;
  return "exit codes " + std::to_string(expected.exit_code) + " and " +
         std::to_string(got.exit_code) + "; the transcripts part at byte " +
         std::to_string(at) + "\nreference:\n" +
         testing::visible(expected.transcript.substr(from, 240)) + "\nfast:\n" +
         testing::visible(got.transcript.substr(from, 240));
}

// Runs `scan_case` through every block routine with whole reads, and
// through one scanner in turn with reads of 1, 7 or 4093 bytes; checks that
// each wrote what the reference wrote with whole reads and returns that.
ScanOutcome check_case(const ScanCase& scan_case, std::size_t turn) {
  ScanOutcome expected =
      testing::run_scan_case(scan_case, ScanRoutine::reference, whole);
  const std::vector<ScanRoutine> fast = testing::fast_routines();
  struct Run {
    ScanRoutine routine;
    std::size_t chunk;
  };
  std::vector<Run> runs;
  runs.reserve(fast.size() + 1);
  for (const ScanRoutine routine : fast) runs.push_back({routine, whole});
  const std::size_t short_reads[] = {1, 7, 4093};
  const ScanRoutine routine = turn % (fast.size() + 1) == fast.size()
                                  ? ScanRoutine::reference
                                  : fast[turn % (fast.size() + 1)];
  runs.push_back({routine, short_reads[turn % 3]});
  for (const Run& run : runs) {
    const ScanOutcome got =
        testing::run_scan_case(scan_case, run.routine, run.chunk);
    if (got == expected) continue;
    ADD_FAILURE() << testing::describe(scan_case) << "\nscanner "
                  << testing::routine_name(run.routine) << ", reads of "
                  << (run.chunk == whole ? std::string("any size")
                                         : std::to_string(run.chunk))
                  << " bytes\n"
                  << first_difference(expected, got);
    break;
  }
  return expected;
}

std::size_t case_count(std::size_t usual) {
  const char* wanted = std::getenv("KWS_SCAN_CASES");
  if (wanted == nullptr) return usual;
  return static_cast<std::size_t>(std::strtoull(wanted, nullptr, 10));
}

// The generated cases, in shards that ctest runs side by side.
class GeneratedCases : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedCases, ListWhatTheReferenceLists) {
  // KWS_SCAN_CASES sets the number of cases of a shard (the slow run takes
  // many more); KWS_SCAN_SEED another seed.
  const char* seed = std::getenv("KWS_SCAN_SEED");
  const std::uint64_t base =
      seed == nullptr ? 19330101U : std::strtoull(seed, nullptr, 10);
  testing::CaseRandom random(base + static_cast<unsigned>(GetParam()));
  const std::size_t cases = case_count(500);
  std::size_t listing_lines = 0;
  for (std::size_t i = 0; i < cases && !HasFailure(); ++i) {
    const ScanCase scan_case = testing::generate_case(random);
    SCOPED_TRACE("case " + std::to_string(i));
    const ScanOutcome outcome = check_case(scan_case, i);
    // A found line: a second line written to standard output.
    if (outcome.transcript.find("\r\n<1>") != std::string::npos) {
      ++listing_lines;
    }
  }
  // The generator is worth its cases only when most of them list lines.
  EXPECT_GT(listing_lines, cases / 2);
}

INSTANTIATE_TEST_SUITE_P(ScanTester, GeneratedCases, ::testing::Range(0, 4));

// Lines of every length around the block size, ended in every way, so that
// line ends fall on every offset of a block and pairs straddle blocks.
TEST(ScanTester, LineEndsAtEveryOffsetOfABlock) {
  struct Case {
    std::string end;
  };
  const Case cases[] = {{"\n"},     {"\r\n"},   {"\n\r"},   {"\r"},
                        {"\n\n"},   {"\r\r"},   {"\r\r\n"}, {"\r\n\r"},
                        {"\n\r\n"}, {"\r\n\n"}, {"\n\n\r"}};
  for (const Case& c : cases) {
    for (std::size_t length = 60; length <= 68; ++length) {
      for (const char* options : {"-l", "-l3", "-la"}) {
        SCOPED_TRACE(testing::visible(c.end) + " after lines of " +
                     std::to_string(length) + ", " + options);
        std::string text;
        for (std::size_t line = 0; text.size() < 40000; ++line) {
          text += std::string(length, 'x');
          if (line % 37 == 5) text += "zed";
          if (line % 41 == 7) text += "qua";
          text += c.end;
        }
        ScanCase scan_case;
        scan_case.arguments = {options, "zed", "qua", "A.TXT"};
        scan_case.files = {{"A.TXT", text}};
        check_case(scan_case, 1);
      }
    }
  }
}

// Lines just shorter and just longer than the break length, some of them
// with blanks where the look-ahead breaks them.
TEST(ScanTester, LinesAroundTheBreakLength) {
  for (std::size_t length = 95; length <= 102; ++length) {
    for (const bool blanks : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (blanks ? " with blanks" : ""));
      std::string text;
      for (std::size_t line = 0; text.size() < 60000; ++line) {
        std::string body(length, 'y');
        if (blanks) body[length - 1 - line % 5] = ' ';
        if (line % 7 == 3) body.replace(line % 60, 3, "zed");
        if (line % 7 == 4) body.replace(line % 50, 2, "qq");
        text += body + (line % 2 == 0 ? "\n" : "\r\n");
      }
      ScanCase scan_case;
      scan_case.arguments = {"-l", "zed", "A.TXT"};
      scan_case.files = {{"A.TXT", text}};
      check_case(scan_case, 0);
      scan_case.arguments = {"-l2", "zed", "qq", "A.TXT"};
      check_case(scan_case, 0);
      // A blank just before the line end is broken too, which only option
      // a can see: the copy of the line ends before it.
      scan_case.arguments = {"-la", "zed", "y ", "A.TXT"};
      check_case(scan_case, 0);
    }
  }
}

// A string that begins before the pass limit and ends past it is found in
// the first pass, wherever the blocks before it begin (a NUL restarts them).
TEST(ScanTester, StringsAcrossThePassLimit) {
  const std::string term = "abcdefghijklmnopqrstu";
  const std::size_t limit = scan_buffer_size - pass_margin;
  for (const std::size_t before : {2U, 11U, 20U}) {
    for (std::size_t nul = 100; nul < 100 + block_size; ++nul) {
      SCOPED_TRACE(std::to_string(before) + " bytes before the limit, a NUL " +
                   std::to_string(nul) + " before");
      std::string text;
      while (text.size() + 41 < limit - before)
        text += std::string(40, 'y') + "\n";
      text += std::string(limit - before - text.size(), 'y');
      text[limit - nul] = '\0';
      text += term + "\n" + std::string(5000, 'z');
      ScanCase scan_case;
      scan_case.arguments = {"-l", term, "A.TXT"};
      scan_case.files = {{"A.TXT", text}};
      check_case(scan_case, 0);
    }
  }
}

// Real text of this machine, where it is installed.
TEST(ScanTester, TextFilesOfTheMachine) {
  const char* paths[] = {"/usr/share/common-licenses/GPL-3",
                         "/usr/share/common-licenses/Apache-2.0",
                         "/usr/include/stdio.h", "/usr/include/unistd.h"};
  const std::vector<std::vector<std::string>> searches = {
      {"-l", "the"},
      {"-lu", "include"},
      {"-w", "a/an/or"},
      {"-la", "the", "of"},
      {"-5", "license", "you"},
      {"-d", "free", "soft"},
      {"-lc", "The/GNU"},
      {"-h", "e.t"},
      {"-f", "copy"},
      {"-lw", "int", "char"}};
  int searched = 0;
  for (const char* path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream content;
    content << in.rdbuf();
    ++searched;
    for (const std::vector<std::string>& search : searches) {
      SCOPED_TRACE(std::string(path) + " " + search[1]);
      ScanCase scan_case;
      scan_case.arguments = search;
      scan_case.arguments.emplace_back("A.TXT");
      scan_case.files = {{"A.TXT", content.str()}};
      check_case(scan_case, 0);
    }
  }
  if (searched == 0) GTEST_SKIP() << "no text files found";
}

}  // namespace
}  // namespace kws
