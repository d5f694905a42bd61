// The fast scanner against the byte-by-byte one: every case through both,
// through every block routine this CPU runs, through several read sizes and
// with filler in front, must write the same bytes in the same order and end
// the same way.
#include <gtest/gtest.h>

#include <algorithm>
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

// Runs `scan_case` through the reference and every block routine with whole
// reads; through one scanner in turn with reads of 1, 7 or 4093 bytes; and
// through one scanner in turn with 1 to 64 filler bytes in front, which
// moves the refills to other bytes. Checks that each wrote what the
// reference wrote and returns that.
ScanOutcome check_case(const ScanCase& scan_case, std::size_t turn) {
  const testing::ScanTester tester(scan_case);
  std::vector<ScanRoutine> routines = testing::fast_routines();
  routines.push_back(ScanRoutine::reference);
  const std::size_t short_reads[] = {1, 7, 4093};
  testing::Comparison comparison;
  comparison.short_routine = routines[turn % routines.size()];
  comparison.short_read = short_reads[turn % 3];
  comparison.filler_routine = routines[(turn / 3) % routines.size()];
  comparison.filler = 1 + turn * 7 % testing::most_filler;
  std::string difference;
  ScanOutcome expected = tester.compare(comparison, difference);
  if (!difference.empty()) ADD_FAILURE() << difference;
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

// Texts of 64-byte units, so that a run of blocks that begins at a unit
// meets the same bytes at the same offsets of every block: a line end at a
// block's last byte whose second byte opens the next block, rows of CR LF
// across the edge, and what may follow a carried CR in the next block (a
// candidate, a NUL, a line end of the other mix, a line reaching the break
// threshold). Each runs with a filler of its own length in front as well,
// which moves the units against the blocks.
TEST(ScanTester, LineEndsCarriedAcrossTheBlockEdge) {
  const std::string x60(60, 'x');
  struct Case {
    const char* name;
    std::string unit;  // 64 bytes, repeated
  };
  const Case cases[] = {
      {"CR at 63, its LF at 0", "\n" + x60 + "xx\r"},
      {"LF at 63 of an LF block, CR at 0", x60 + "xxx\n" + "\r" + x60 + "xxx"},
      {"LF at 63, LF at 0", "\n" + x60 + "xx\n"},
      {"CR at 63, CR at 0", "\r" + x60 + "xx\r"},
      {"CR LF at 62, CR LF at 0", "\r\n" + x60 + "\r\n"},
      {"CR LF CR LF from 61", "\n" + x60 + "\r\n\r"},
      {"CR at 63, LF CR LF from 0", "\n\r\n" + x60 + "\r"},
      {"CR at 63, LF LF from 0", "\n\n" + x60 + "x\r"},
      {"CR at 63, LF at 0, a candidate at 1", "\nzed" + x60.substr(1) + "\r"},
      {"CR at 63, LF at 0, a candidate passed over",
       "\nzex" + x60.substr(1) + "\r"},
      {"CR at 63, LF at 0, a NUL at 1", std::string("\n\0", 2) + x60 + "x\r"},
      {"CR at 63, LF at 0, then a line past the threshold",
       x60 + "xxx\r" + "\n" + std::string(40, 'x') + " " +
           std::string(22, 'x')},
      {"LF at 63 only", x60 + "xxx\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.unit.size() % block_size, 0U) << c.name;
    for (const char* options : {"-l", "-l3", "-lb", "-lab"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + options);
      std::string text;
      for (std::size_t unit = 0; text.size() < 33000; ++unit) {
        std::string piece = c.unit;
        // Now and then a found string, a line long enough to be broken,
        // a unit whose lines reach the break threshold just across the
        // edge.
        if (unit % 53 == 7) piece.replace(20, 3, "qua");
        if (unit % 61 == 9) std::replace(piece.begin(), piece.end(), '\n', 'y');
        if (unit % 67 == 11) {
          std::replace(piece.begin(), piece.end(), '\r', ' ');
          std::replace(piece.begin(), piece.end(), '\n', 'y');
        }
        text += piece;
      }
      ScanCase scan_case;
      scan_case.arguments = {options, "zed", "qua", "A.TXT"};
      scan_case.files = {{"A.TXT", text}};
      for (std::size_t turn = 0; turn < 3; ++turn) check_case(scan_case, turn);
    }
  }
}

// The same edge met again and again: a NUL at the start of every 128-byte
// unit stops the run of blocks, which begins anew at the byte after it, so
// that the unit's CR at 64 is a block's last byte and its LF at 65 the
// next block's first; what stands behind that LF is the row's own.
TEST(ScanTester, WhatFollowsACarriedCr) {
  struct Case {
    const char* name;
    std::string after;  // at 66, the carried CR's next block's byte 1
  };
  const Case cases[] = {
      {"ordinary bytes", "x"},
      {"a found string", "zed"},
      {"a candidate", "zex"},
      {"a NUL", std::string(1, '\0')},
      {"an LF", "\n"},
      {"a CR LF", "\r\n"},
      {"a lone CR", "\r"},
      {"LF CR", "\n\r"},
      {"a blank line of CR LF", "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::string unit = std::string(1, '\0') + std::string(27, 'x') + "\r\n" +
                       std::string(34, 'x') + "\r\n" + c.after;
    unit += std::string(100 - unit.size(), 'x') + "\r\n";
    unit += std::string(128 - unit.size(), 'x');
    ASSERT_EQ(unit.substr(64, 2), "\r\n") << c.name;
    for (const char* options : {"-lb", "-l3b", "-lab"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + options);
      std::string text;
      while (text.size() < 33000) text += unit;
      ScanCase scan_case;
      scan_case.arguments = {options, "zed", "xr", "A.TXT"};
      scan_case.files = {{"A.TXT", text}};
      for (std::size_t turn = 0; turn < 3; ++turn) check_case(scan_case, turn);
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

// The filler stays out of a case where it would move the first break of a
// file's first line or cut a found line short there, and is let in
// elsewhere: a line of 99 letters, then what the row gives. Where it is let
// in, it changes nothing but the line numbers. A candidate behind index 98
// is taken to be a found string, and under option h a byte to lose bit 7,
// so a few rows keep it out where it would change nothing.
TEST(ScanTester, FillerStaysOutWhereItMovesTheFirstBreak) {
  struct Case {
    const char* option;
    std::string after;  // what follows index 98
    bool allowed;       // filler_allows
    bool changes;       // whether a filler changes more than the numbers
  };
  const Case cases[] = {
      {"-l", " cc", false, true},          // a blank at index 99
      {"-l", "c bbbb cc", false, true},    // a candidate, then the blank
      {"-l", "cc bbbb cc", false, true},   // a found string, then the blank
      {"-l", "ccx bbbb cc", false, true},  // the same break, before the hit
      {"-l", "cx bbbb cc", false, false},  // as if the candidate were a hit
      {"-l", "x bbbb cc", true, false},    // an ordinary byte takes that look
      {"-l", "c" + std::string(58, 'x') + " cc", true, false},  // too far
      {"-l", "cxbbbbcc", true, false},  // no blank to break at
      {"-l", std::string("\0 bbbb cc", 9), false, true},    // a NUL, the blank
      {"-l", std::string("\0x bbbb cc", 10), true, false},  // no candidate
      {"-lh",
       "\xA0"
       "bbbb cc",
       false, false},  // a blank if bit 7 went
      {"-lh",
       "\xE1"
       " bbbb cc",
       true, false},  // an a with bit 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + testing::visible(c.after));
    for (const std::string& text :
         {std::string(99, 'a') + c.after + "\r\n",
          std::string(98, 'a') + "c" + c.after + "\r\n"}) {
      // Behind a candidate at index 98 both looks start at the same byte.
      const bool moved = text[98] == 'a';
      const testing::ScanTester tester({c.option, "cc"}, text);
      const ScanOutcome unfilled = tester.run({});
      EXPECT_EQ(tester.filler_allows(1, unfilled), c.allowed || !moved);
      for (const std::size_t filler : {1U, 40U}) {
        ScanOutcome filled =
            tester.run({ScanRoutine::reference, testing::whole_reads, filler});
        filled.transcript.clear();
        EXPECT_EQ(filled != tester.with_filler(unfilled), c.changes && moved)
            << filler << " filler bytes";
      }
    }
  }
}

// LF texts of calm blocks, whose only stops are their LFs, which the walk
// takes two at a time: in every third 128-byte unit one thing that ends
// that way, at an offset that moves through both blocks of a pair (or at
// the edge between them): a candidate, a found string, a NUL, a CR or a
// CR LF, an LF CR, an LF at a block's last byte with a CR after it, a
// line that reaches the break threshold, a long line without LF. The
// strings are of one, two and five terms, so that the AVX2 routine looks
// at them by nibbles, by compares and by a fingerprint of nibbles. Each
// unit after one of those finds a line.
TEST(ScanTester, CalmBlocksAndWhatEndsThem) {
  struct Kind {
    const char* name;
    std::string bytes;  // put at the offset
    bool at_edge;       // at bytes 63 and 64 of the unit, whatever the turn
  };
  const Kind kinds[] = {
      {"a candidate", "zex", false},
      {"a found string", "zed", false},
      {"a NUL", std::string(1, '\0'), false},
      {"a CR", "\r", false},
      {"a CR LF", "\r\n", false},
      {"an LF CR", "\n\r", false},
      {"an LF at 63, a CR at 64", "\n\r", true},
      {"a line past the threshold",
       std::string(70, 'y') + " " + std::string(40, 'y'), false},
      {"a long line without a blank", std::string(110, 'y'), false},
      {"a line of 99", "\n" + std::string(99, 'y') + "\n", false},
  };
  const std::vector<std::vector<std::string>> term_sets = {
      {"q"}, {"zed"}, {"zed", "qua"}, {"zed", "qua", "vow", "jig", "kin"}};
  // Lines of the filler, by length: short ones, an empty one, one as long
  // as most of a block.
  const std::size_t lengths[] = {20, 7, 0, 33, 15, 1, 50, 12, 3, 9};
  std::string unit;
  for (std::size_t k = 0; unit.size() < 2 * block_size; ++k) {
    unit += std::string(lengths[k % std::size(lengths)], 'x') + "\n";
  }
  unit.resize(2 * block_size);
  for (const Kind& kind : kinds) {
    for (const auto& terms : term_sets) {
      for (const char* options : {"-l", "-l3", "-lab"}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + terms.front() + " and " +
                     std::to_string(terms.size() - 1) + " more, " + options);
        std::string text;
        for (std::size_t turn = 0; text.size() < 40000; ++turn) {
          std::string piece = unit;
          if (turn % 3 == 1) {
            const std::size_t at =
                kind.at_edge ? block_size - 1 : turn * 13 % (2 * block_size);
            piece.replace(at, kind.bytes.size(), kind.bytes);
            piece.resize(2 * block_size);
          } else if (turn % 3 == 2) {
            // A line found after it, whose number shows the lines counted.
            piece.replace(35, terms.front().size(), terms.front());
          }
          text += piece;
        }
        ScanCase scan_case;
        scan_case.arguments = {options};
        for (const std::string& term : terms) {
          scan_case.arguments.push_back(term);
        }
        scan_case.arguments.emplace_back("A.TXT");
        scan_case.files = {{"A.TXT", text}};
        for (std::size_t turn = 0; turn < 2; ++turn)
          check_case(scan_case, turn);
      }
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

// Found lines of every length from empty to past the break threshold, the
// hit at the start, the middle or the end, with tabs, a NUL or the other
// string before or after it, ended by LF, CR LF or the end of the file: a
// short line's end found and its copy made in one pass, and the copies of
// the lines too long for that, in every mode that lists from the copy.
TEST(ScanTester, FoundLinesOfEveryLengthAndShape) {
  struct Shape {
    const char* name;
    // Where "zed" and "qua" stand in a line of `length` bytes, npos: not.
    std::size_t (*zed)(std::size_t length);
    std::size_t (*qua)(std::size_t length);
    std::size_t tab_every;  // 0: no tabs
    bool nul_after_hit;
  };
  constexpr std::size_t none = std::string::npos;
  const Shape shapes[] = {
      {"hit first", [](std::size_t) { return std::size_t{0}; },
       [](std::size_t) { return none; }, 0, false},
      {"hit last", [](std::size_t n) { return n - 3; },
       [](std::size_t) { return none; }, 5, false},
      {"both, tabs", [](std::size_t n) { return n / 3; },
       [](std::size_t n) { return n - 3; }, 3, false},
      {"other first", [](std::size_t n) { return n - 3; },
       [](std::size_t) { return std::size_t{0}; }, 17, false},
      {"NUL after the hit", [](std::size_t n) { return n / 2 - 3; },
       [](std::size_t n) { return n - 3; }, 0, true},
  };
  std::string text;
  for (std::size_t length = 6; length <= 130; ++length) {
    for (const Shape& shape : shapes) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i) {
        const bool tab = shape.tab_every != 0 && i % shape.tab_every == 1;
        line.push_back(tab ? '\t' : "xy z"[i % 4]);
      }
      if (shape.nul_after_hit) line[length / 2] = '\0';
      const std::size_t qua = shape.qua(length);
      if (qua != none) line.replace(qua, 3, "qua");
      line.replace(shape.zed(length), 3, "zed");
      text += line;
      text += length % 3 == 0 ? "\r\n" : "\n";
    }
  }
  // With "qux", both terms have a string that begins with the q of "qua".
  for (const char* first_term : {"zed", "zed/qux"}) {
    for (const char* options :
         {"-l", "-la", "-ld", "-l3", "-lw", "-lh", "-f", "-u"}) {
      for (const char* end : {"", "zed"}) {
        SCOPED_TRACE(std::string(options) + " " + first_term +
                     (*end != 0 ? ", hit at the end" : ""));
        ScanCase scan_case;
        scan_case.arguments = {options, first_term, "qua", "A.TXT"};
        scan_case.files = {{"A.TXT", text + end}};
        check_case(scan_case, 2);
      }
    }
  }
}

}  // namespace
}  // namespace kws
