// The scan's buffer mechanics: passes, refills, the binary test, line ends,
// long lines and the keyboard poll; each listing through every scanner, read
// size and starting offset (ScanTester).
#include "scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "listing.h"
#include "testing/fakes.h"
#include "testing/scan_tester.h"

namespace kws {
namespace {

using testing::ScanTester;

// A plain pointer, so an expected listing built from it needs a std::string as the other operand
// of +.
constexpr const char* header = "+- Searching> f.txt\r\n";

// Lines of 48 letters and CR LF, then `tail`, `size` bytes in all; the
// filler's last line is shortened to fit.
std::string filled(std::size_t size, const std::string& tail) {
  std::string text;
  // With size 100 and a tail of 6, one 50-byte line fits; the 44 bytes left become 42 letters and
  // CR LF. `size` must not be below the tail's length, as the subtraction after the loop is
  // unsigned and would wrap.
  while (text.size() + 50 + tail.size() <= size)
    text += std::string(48, 'y') + "\r\n";
  const std::size_t left = size - tail.size() - text.size();
  // With 0 or 1 bytes left there is no room for CR LF, and a single filler letter then stands on
  // the tail's own line.
  if (left >= 2)
    text += std::string(left - 2, 'y') + "\r\n";
  else
    text += std::string(left, 'y');
  return text + tail;
}

// Returns the number of the line the tail stands on: counting starts at 1 and each LF ahead of the
// tail adds one. For the 100-byte file the two filler lines give 3.
std::size_t lines_before_tail(const std::string& text, std::size_t tail) {
  std::size_t lines = 1;
  // The tail is added to i rather than taken off the size, so a tail longer than the text gives no
  // unsigned wrap.
  for (std::size_t i = 0; i + tail < text.size(); ++i) {
    if (text[i] == '\n') ++lines;
  }
  return lines;
}

TEST(Scanner, EndOfEveryFileSizeIsSearched) {
  // A file that fills the first read exactly, final reads of 1 and of 24063
  // bytes, one full refill, and small files.
  for (std::size_t size :
       {std::size_t{28160}, std::size_t{28161}, std::size_t{28160 + 24063},
        std::size_t{28160 + 24064}, std::size_t{28160 + 24064 + 1},
        std::size_t{27160}, std::size_t{27161}, std::size_t{100}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const std::string text = filled(size, "needle");
    ASSERT_EQ(text.size(), size);
    ScanTester({"-l", "needle"}, text)
        .expect(header + std::to_string(lines_before_tail(text, 6)) +
                ":needle\r\n");
  }
}

TEST(Scanner, LineAcrossThePassLimitIsReportedWholeAndOnce) {
  std::string text;
  for (int i = 0; i < 542; ++i) text += std::string(48, 'y') + "\r\n";
  ASSERT_EQ(text.size(), 27100U);
  const std::string across = std::string(50, 'z') + "x" + std::string(29, 'z') +
                             "x" + std::string(9, 'z');
  text += across + "\r\n";
  for (int i = 0; i < 100; ++i) text += std::string(48, 'y') + "\r\n";
  ScanTester({"-l", "x"}, text)
      .expect(header + ("543:" + across.substr(0, 79)) + "\r\n");
}

TEST(Scanner, EveryByteAroundTheRefillsIsTakenOnce) {
  // Lines of 1 to 7 bytes, each ended by one LF or one CR, a hit on every
  // eleventh: a byte lost or taken twice where a pass ends moves the numbers
  // of every later line or loses a hit.
  for (const char end : {'\n', '\r'}) {
    SCOPED_TRACE(end == '\n' ? "LF" : "CR");
    std::string text;
    std::string listed = header;
    for (std::size_t line = 1; text.size() < scan_buffer_size + 2 * refill_size;
         ++line) {
      std::string body(1 + line % 7, 'y');
      if (line % 11 == 0) {
        body.front() = 'x';
        listed += std::to_string(line) + ":" + body + "\r\n";
      }
      text += body + end;
    }
    ScanTester({"-l", "x"}, text).expect(listed);
  }
}

TEST(Scanner, BinaryTestCountsTheFirst512Bytes) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int binary_bytes;
    std::size_t where;  // offset of the first such byte
    std::string listed;
  };
  const std::string found = "+- Searching> f.txt\r\nneedle\r\n";
  const std::string skipped = "+- Searching> f.txt\r\nHex file skipped\r\n";
  const Case cases[] = {
      {"twenty is text", {}, 20, 0, found},
      {"twenty-one is binary", {}, 21, 0, skipped},
      {"option b searches it", {"-b"}, 21, 0, found},
      {"unix style skips silently", {"-u"}, 21, 0, ""},
      {"unix style text", {"-u"}, 20, 0, "f.txt:needle\r\n"},
      {"past 512 bytes not counted", {}, 40, 512, found},
      {"high bytes count too", {}, -21, 0, skipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text(600, ' ');
    const int count = c.binary_bytes < 0 ? -c.binary_bytes : c.binary_bytes;
    for (int i = 0; i < count; ++i) {
      text[c.where + static_cast<std::size_t>(i)] =
          c.binary_bytes < 0 ? '\xE9' : '\x02';
    }
    text += "\r\nneedle\r\n";
    std::vector<std::string> arguments = c.options;
    arguments.emplace_back("needle");
    ScanTester(arguments, text).expect(c.listed);
  }
}

TEST(Scanner, CountsBytesThatAreNeitherTextNorUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    int binary;
  };
  const Case cases[] = {
      {"ASCII text", "plain text\t\r\n", 0},
      {"bytes 0 to 8", std::string("\0\1\2\3\4\5\6\7\x08\x09", 10), 9},
      {"two-byte sequences", "\xC2\x80\xDF\xBF", 0},
      {"three-byte sequences",
       "\xE0\xA0\x80\xEF\xBF\xBF\xED\x9F\xBF"
       "",
       0},
      {"four-byte sequences", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 0},
      {"C0 and C1 are overlong leads", "\xC0\x80\xC1\xBF", 4},
      {"E0 needs A0 or more", "\xE0\x9F\xBF", 3},
      {"surrogates", "\xED\xA0\x80", 3},
      {"F0 needs 90 or more", "\xF0\x8F\xBF\xBF", 4},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"F5 to FF never lead", "\xF5\xFE\xFF", 3},
      {"a lone continuation byte",
       "a\x80"
       "b",
       1},
      {"a sequence broken by ASCII", "\xE2\x82x", 2},
      {"cut off by the end: well formed", "ab\xF0\x9F\x98", 0},
      {"cut off after its lead", "ab\xE2", 0},
      {"cut off but already wrong", "ab\xE0\x80", 2},
      {"bytes 8, 9, 127 and 128 among text",
       "text \x08 text \x09 text \x7F text \x80 text", 2},
      {"a sequence across eight-byte steps",
       "abcdefg\xE2\x82\xAC"
       "abcdefgh",
       0},
  };
  const auto count = [](const std::string& bytes) {
    return count_binary_bytes(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count(c.bytes), c.binary);
    // The count goes eight bytes at a time through text: the same wherever
    // the bytes lie behind it.
    for (std::size_t lead = 1; lead <= 17; ++lead) {
      EXPECT_EQ(count(std::string(lead, 'a') + c.bytes), c.binary)
          << "after " << lead << " bytes of text";
    }
  }
}

TEST(Scanner, OptionTCopiesTheListingToTheScreenWithItsPauses) {
  // Into a file, and with no terminal to answer the pause: after 24 rows,
  // the header's among them, the prompt, and the listing goes on.
  std::string text;
  std::string rows = header;
  for (int i = 1; i <= 30; ++i) {
    text += "x " + std::to_string(i) + "\r\nyy\r\n";
    rows += "x " + std::to_string(i) + "\r\n";
  }
  const std::size_t page = rows.find("x 24\r\n");
  ScanTester({"-t", "x"}, text)
      .errors(rows.substr(0, page) + "-- More --\r\n" + rows.substr(page))
      .expect(rows);
}

TEST(Scanner, EmptyFileGivesOnlyItsHeader) {
  ScanTester({"x"}, "").expect(header);
  ScanTester({"-u", "x"}, "").expect("");
}

TEST(Scanner, OnlyCrLfAndLfCrPairsEndOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string listed;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\nx\r\n", "3:x\r\n"},
      {"LF CR", "a\n\rb\n\rx", "3:x\r\n"},
      {"CR CR: two line ends", "a\r\rx", "3:x\r\n"},
      {"LF LF: the blank line counts", "a\n\nx\n", "3:x\r\n"},
      {"CR LF blank line counted", "a\r\n\r\nx\r\n", "3:x\r\n"},
      {"three LF", "a\n\n\nx", "4:x\r\n"},
      {"LF only", "a\nb\nx", "3:x\r\n"},
      {"CR CR LF", "a\r\r\nx", "3:x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTester({"-l", "x"}, c.text).expect(header + c.listed);
  }
}

TEST(Scanner, EveryLetterStopsTheBlocksInBothCases) {
  // Eight letters to a search, as many as the SSE2 routine tests, each
  // standing in the other case after a run of bytes that whole blocks skip.
  struct Case {
    std::string letters;
    bool upper_in_text;
  };
  const Case cases[] = {{"abcdefgh", true},  {"ijklmnop", true},
                        {"qrstuvwx", true},  {"yz", true},
                        {"ABCDEFGH", false}, {"IJKLMNOP", false},
                        {"QRSTUVWX", false}, {"YZ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    std::string term;
    std::string text;
    for (std::size_t i = 0; i < c.letters.size(); ++i) {
      if (i > 0) term += '/';
      term += c.letters[i];
      const auto flipped = static_cast<char>(c.letters[i] ^ 0x20);
      text += std::string(30 + 6 * i, '-') + flipped + "\r\n";
    }
    ScanTester({term}, text).expect(header + text);
  }
}

TEST(Scanner, LongLinesBreakAtABlankInTheLookAhead) {
  // The first line of a file is looked at from its 100th character, later
  // lines from their 99th: the blank at index 99 breaks only the second,
  // whose rest keeps its number.
  const std::string line = std::string(99, 'a') + " cc\r\n";
  ScanTester({"-l", "cc"}, line + line)
      .expect(header + ("1:" + std::string(79, 'a') + "\r\n") + "2:cc\r\n");
  // The look-ahead starts at an ordinary byte: the first line's 100th is a
  // string's first letter, so its look starts only at the blank after it
  // and breaks at the next one; a later line's look from its 99th would
  // take that blank.
  const std::string held = std::string(99, 'a') + "c bbbb cc\r\n";
  ScanTester({"-l", "cc"}, held).expect(header + std::string("1:cc\r\n"));
  ScanTester({"-l", "cc"}, "q\r\n" + held)
      .expect(header + std::string("2:bbbb cc\r\n"));
  // A blank further on than the look-ahead reaches is seen from a later byte.
  const std::string far =
      "q\r\n" + std::string(98, 'a') + std::string(100, 'b') + " cc\r\n";
  ScanTester({"-l", "cc"}, far).expect(header + std::string("2:cc\r\n"));
  // No blank at all: the line is never broken.
  const std::string solid = "q\r\n" + std::string(200, 'a') + "cc\r\n";
  ScanTester({"-l", "cc"}, solid)
      .expect(header + ("2:" + std::string(79, 'a') + "\r\n"));
}

TEST(Scanner, LookAheadReachesFiftyNineBytesFromEachOrdinaryByte) {
  // Only an ordinary byte looks ahead: a candidate that finds nothing does
  // not. A line 2 of 99 a's puts its 99th character, the first to look, in
  // front of a run of candidates; the same from the 100th character of line
  // 1. The blank is within the reach or one byte beyond it.
  const std::string reached = std::string(58, 'c') + " cx\r\n";
  const std::string beyond = std::string(59, 'c') + " cx\r\n";
  const std::string unbroken = std::string(79, 'a') + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string listed;
  };
  const Case cases[] = {
      {"line 2, at the reach", "q\r\n" + std::string(99, 'a') + reached,
       "2:cx\r\n"},
      {"line 2, beyond it", "q\r\n" + std::string(99, 'a') + beyond,
       "2:" + unbroken},
      {"line 1, at the reach", std::string(100, 'a') + reached, "1:cx\r\n"},
      {"line 1, beyond it", std::string(100, 'a') + beyond, "1:" + unbroken},
      // A line without a blank for longer than one look of the fast scanner
      // goes, and the blank behind.
      {"far blank",
       "q\r\n" + std::string(99, 'a') + std::string(1500, 'b') + " cx\r\n",
       "2:cx\r\n"},
      {"far blank across candidates",
       "q\r\n" + std::string(99, 'a') + std::string(700, 'c') + "b" +
           std::string(58, 'c') + " cx\r\n",
       "2:cx\r\n"},
      // The fast scanner looks 512 bytes on from the first byte that looks;
      // the last byte whose reach ends at the end of that look is the only
      // ordinary one that reaches the blank.
      {"blank just past one look",
       "q\r\n" + std::string(99, 'a') + std::string(454, 'b') +
           std::string(58, 'c') + " cx\r\n",
       "2:cx\r\n"},
      {"blank at the end of one look",
       "q\r\n" + std::string(99, 'a') + std::string(453, 'b') +
           std::string(58, 'c') + " cx\r\n",
       "2:cx\r\n"},
      // A line end stops the look before the blank behind it.
      {"line end first", "q\r\n" + std::string(120, 'a') + "\r\n cx\r\n",
       "3: cx\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTester({"-l", "cx"}, c.text).expect(header + c.listed);
  }
}

TEST(Scanner, BreakFoundWhereTheLookAheadWouldFindIt) {
  // Line 2 looks from its 99th character (index 98). The runs of blocks
  // find the blank themselves when it lies in the block of that character
  // or behind a block of ordinary bytes; the filler moves both across the
  // block edges. Candidates do not look: the first ordinary byte from the
  // 99th on does, and a blank beyond its reach is found only by a later
  // ordinary byte.
  const std::string a98 = "q\r\n" + std::string(98, 'a');
  const std::string unbroken = "2:" + std::string(79, 'a') + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string listed;
  };
  const Case cases[] = {
      {"blank next to the 99th", a98 + "b cx\r\n", "2:cx\r\n"},
      {"blank 40 on", a98 + std::string(40, 'b') + " cx\r\n", "2:cx\r\n"},
      {"blank at the reach", a98 + std::string(59, 'b') + " cx\r\n",
       "2:cx\r\n"},
      {"blank past the reach, ordinary bytes before it",
       a98 + std::string(60, 'b') + " cx\r\n", "2:cx\r\n"},
      {"candidates before the blank, at the reach",
       a98 + "b" + std::string(58, 'c') + " cx\r\n", "2:cx\r\n"},
      {"candidates before the blank, past the reach",
       a98 + "b" + std::string(59, 'c') + " cx\r\n", unbroken},
      {"candidates at the 99th, the next byte at the reach",
       a98 + "ccb" + std::string(58, 'c') + " cx\r\n", "2:cx\r\n"},
      {"candidates at the 99th, the next byte past the reach",
       a98 + "ccb" + std::string(59, 'c') + " cx\r\n", unbroken},
      {"ordinary bytes, then candidates to the blank",
       a98 + std::string(30, 'b') + std::string(29, 'c') + " cx\r\n",
       "2:cx\r\n"},
      // A string found before the blank lists the line; behind a block
      // edge as well.
      {"a string before the blank", a98 + "bcx zz\r\n", unbroken},
      {"a string 40 on before the blank",
       a98 + std::string(40, 'b') + "cx zz\r\n", unbroken},
      {"a NUL before the blank", a98 + "b" + std::string(1, '\0') + "b cx\r\n",
       "2:cx\r\n"},
      {"a line end at the 100th", a98 + "b\r\nb cx\r\n", "3:b cx\r\n"},
      {"a line end right after the blank", a98 + "bb \ncx\r\n", "3:cx\r\n"},
      {"an LF CR right after the blank", a98 + "bb \n\rcx\r\n", "4:cx\r\n"},
      {"a CR after the blank 60 on", a98 + std::string(60, 'b') + " \rcx\r\n",
       "3:cx\r\n"},
      {"two breaks in a row",
       a98 + "b " + std::string(97, 'd') + "e " + std::string(20, 'f') +
           " cx\r\n",
       "2:cx\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTester({"-l", "cx"}, c.text).expect(header + c.listed);
  }
}

TEST(Scanner, BreaksTakenInTheRunKeepTheLinesAfterThem) {
  // The runs of blocks take the breaks they find as line ends and go on:
  // the lines after each break, and after lines that reach the threshold
  // but end before any blank, keep their numbers. The filler moves every
  // break across the block edges.
  const std::string a98 = "q\r\n" + std::string(98, 'a');
  std::string segments;  // 80 breaks in one line, each 100 bytes on
  for (int k = 0; k < 80; ++k) segments += std::string(99, 'd') + " ";
  std::string broken_lines;  // 70 lines broken once each, in one run
  for (int k = 0; k < 70; ++k) {
    broken_lines += std::string(98, 'a') + "b " + std::string(20, 'b') + "\r\n";
  }
  std::string unbroken_lines;  // 70 lines ending before their blank
  for (int k = 0; k < 70; ++k) {
    unbroken_lines += std::string(98, 'a') + std::string(40, 'b') + "\r\n";
  }
  struct Case {
    const char* name;
    std::string text;
    std::string listed;
  };
  const Case cases[] = {
      {"a break before the file's LF", a98 + "bb \nzz\nzz\ncx\r\n", "5:cx\r\n"},
      {"a break before the file's CR LF", a98 + "bb \r\nzz\r\nzz\r\ncx\r\n",
       "5:cx\r\n"},
      {"a break before the file's LF CR", a98 + "bb \n\rzz\r\ncx\r\n",
       "5:cx\r\n"},
      {"a break before the file's CR", a98 + "bb \rzz\rcx\r\n", "4:cx\r\n"},
      {"a break, then candidates passed over and a NUL",
       a98 + "b cc" + std::string(1, '\0') + "cc zz\r\nzz\r\ncx\r\n",
       "4:cx\r\n"},
      {"a break, then a string in the rest", a98 + "b cc zz cx\r\nzz\r\ncx\r\n",
       "2:cc zz cx\r\n4:cx\r\n"},
      {"a NUL early in the line, then a break and a string in the rest",
       "q\r\na" + std::string(1, '\0') + std::string(96, 'a') +
           "b cc zz cx\r\nzz\r\ncx\r\n",
       "2:cc zz cx\r\n4:cx\r\n"},
      {"a break, then a line end in the rest", a98 + "b zz\r\nzz\r\ncx\r\n",
       "4:cx\r\n"},
      {"80 breaks in one line", "q\r\n" + segments + "cx\r\nzz\r\ncx\r\n",
       "2:cx\r\n4:cx\r\n"},
      {"70 broken lines", "q\r\n" + broken_lines + "zz cx\r\n", "72:zz cx\r\n"},
      {"70 lines ending before their blank",
       "q\r\n" + unbroken_lines + "cx\r\n", "72:cx\r\n"},
      {"a line end far past the threshold, no blank",
       a98 + std::string(150, 'b') + "\r\nzz\r\ncx\r\n", "4:cx\r\n"},
      {"candidates to a line end past the threshold",
       a98 + "b" + std::string(100, 'c') + "\r\nzz\r\ncx\r\n", "4:cx\r\n"},
      {"a line end just before a blank", a98 + "bbb\n zz\ncx\r\n", "4:cx\r\n"},
      {"98 characters, then a line end", a98 + "\r\nzz\r\ncx\r\n", "4:cx\r\n"},
      {"99 characters, then a blank", a98 + "b cc\r\nzz\r\ncx\r\n", "4:cx\r\n"},
      {"the blank at the reach, lines after",
       a98 + std::string(59, 'b') + " zz\r\ncx\r\n", "3:cx\r\n"},
      {"the blank past the reach, lines after",
       a98 + std::string(60, 'b') + " zz\r\ncx\r\n", "3:cx\r\n"},
      {"the blank far past the reach, lines after",
       a98 + std::string(150, 'b') + " zz\r\ncx\r\n", "3:cx\r\n"},
      {"candidates, then an ordinary byte that reaches the blank",
       a98 + "b" + std::string(30, 'c') + "b" + std::string(50, 'c') +
           " zz cx\r\ncx\r\n",
       "2:zz cx\r\n3:cx\r\n"},
      {"a later ordinary byte reaches the blank, in one block with the first",
       a98 + "bccb" + std::string(57, 'c') + " zz cx\r\ncx\r\n",
       "2:zz cx\r\n3:cx\r\n"},
      {"candidates to the blank, the last ordinary byte out of reach",
       a98 + "b" + std::string(10, 'c') + "b" + std::string(59, 'c') +
           " cx\r\ncx\r\n",
       "2:" + std::string(79, 'a') + "\r\n3:cx\r\n"},
  };
  // Lines behind each case, so that the runs reach past its end.
  const std::string behind = filled(200, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTester({"-l", "cx"}, c.text + behind).expect(header + c.listed);
  }
}

TEST(Scanner, BreaksTakenInTheRunAcrossThePassLimitAndARefill) {
  // Lines broken twice each, from byte 26000 to past the second refill:
  // breaks stand before, at and after the first pass limit, 27160, and in
  // the lines the refill carries over.
  const std::string lead = filled(26000, "");
  std::string text = lead;
  std::size_t lines = lines_before_tail(lead, 0);
  const std::string long_line = std::string(98, 'a') + "b " +
                                std::string(97, 'd') + "e " +
                                std::string(30, 'f') + "\r\n";
  while (text.size() < 52000) {
    text += long_line;
    ++lines;
  }
  text += "cx\r\n" + filled(3000, "");
  ScanTester({"-l", "cx"}, text)
      .expect(header + (std::to_string(lines) + ":cx\r\n"));
}

TEST(Scanner, BreakFoundInTheRunUnderEveryMode) {
  // The same broken line under option h (whose strings change the bytes
  // ahead), under AND and in the window mode: the part behind the break
  // keeps the line's number.
  const std::string text = "q\r\n" + std::string(98, 'a') + "bb cx\r\nzz\r\n";
  ScanTester({"-lh", "cx"}, text).expect(header + std::string("2:cx\r\n"));
  ScanTester({"-la", "cx", "bb"}, text)
      .expect(testing::searching_for({"cx", "bb"}, true) + header +
              "2:" + std::string(79, 'a') + "\r\n");
}

TEST(Scanner, AndOfLinesAroundBrokenLines) {
  // The rare plan takes the lines after each line the full plan looks at:
  // lines with both strings, with one of them, and broken ones with the
  // strings before and after their breaks, or reaching the threshold but
  // ending before a blank.
  const std::string a98(98, 'a');
  const std::string text =
      "q\r\ncx zq\r\ncx only\r\nzq only\r\n" + a98 + "b cx zq\r\n" + a98 +
      "b cx " + std::string(97, 'd') + "e zq\r\nzq " + a98 + "b cx\r\n" + a98 +
      "b" + std::string(100, 'c') + "\r\nzq cx\r\n" + a98 +
      "b cx zq \ncx zq\n" + filled(200, "");
  ScanTester({"-la", "cx", "zq"}, text)
      .expect(testing::searching_for({"cx", "zq"}, true) + header +
              "2:cx zq\r\n5:cx zq\r\n6:cx " + std::string(76, 'd') +
              "\r\n7:zq " + std::string(76, 'a') +
              "\r\n9:zq cx\r\n10:cx zq \r\n11:cx zq\r\n");
  // An LF file: the line ends where the full plan's runs end are counted
  // once.
  std::string lf_lines = "q\n";
  for (int k = 0; k < 20; ++k) lf_lines += "cx " + a98 + "\nb\nzq \nc\n";
  ScanTester({"-la", "cx", "zq"}, lf_lines + "cx zq\n" + filled(200, ""))
      .expect(testing::searching_for({"cx", "zq"}, true) + header +
              "82:cx zq\r\n");
}

TEST(Scanner, BreakAtThePassLimit) {
  // A line from byte 27000 whose blank stands just before the first pass
  // limit, 27160, at it or after it: the bytes before the limit reach it.
  const std::string lead = filled(27000, "");
  const std::string after = "\r\n" + filled(3000, "");
  for (std::size_t blank : {27158U, 27159U, 27160U, 27161U}) {
    SCOPED_TRACE(blank);
    std::string text = lead;
    text.append(blank - 27000, 'a').append(" cc").append(after);
    ScanTester({"-l", "cc"}, text).expect(header + std::string("541:cc\r\n"));
  }
}

TEST(Scanner, BreakBeforeALineEndOfEveryShape) {
  // The blank becomes the scan's CR, which pairs with an LF after it: a
  // blank before LF CR leaves the CR a line end of its own.
  struct Case {
    const char* name;
    const char* line_end;
    const char* listed;
  };
  const Case cases[] = {
      {"LF", "\n", "3:cx\r\n"},      {"CR", "\r", "3:cx\r\n"},
      {"CR LF", "\r\n", "3:cx\r\n"}, {"LF CR", "\n\r", "4:cx\r\n"},
      {"CR CR", "\r\r", "4:cx\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        "q\r\n" + std::string(110, 'a') + " " + c.line_end + "cx\r\n";
    ScanTester({"-l", "cx"}, text).expect(std::string(header) + c.listed);
  }
}

TEST(Scanner, StrippedByteBecomesALineEndBeforeTheBlankLookedAt) {
  // Under option h the byte after "ca" loses bit 7 as "cax" is tried and
  // becomes an LF that ends line 2 before its blank, 100 bytes after the
  // first byte that looked; the blank then stands in line 3, too short to
  // break.
  const std::string text = "q\r\n" + std::string(139, 'a') + "ca\x8A" +
                           std::string(56, 'a') + " cx\r\n";
  ScanTester({"-lh", "cax", "cx"}, text)
      .expect(testing::searching_for({"cax", "cx"}) + header +
              "3:" + std::string(56, 'a') + " cx\r\n");
}

TEST(Scanner, LongLineAcrossThePassLimit) {
  // 540 lines of 50 bytes, then a line from byte 27000 that runs past the
  // first pass limit, 27160. Byte 27159, the pass's last, reaches 27218;
  // the next pass looks again from its 100th byte only, so a blank at
  // 27219 is never looked at.
  const std::string lead = filled(27000, "");
  ASSERT_EQ(lead.size(), 27000U);
  const std::string after = "\r\n" + filled(3000, "");
  const std::string reached = lead + std::string(218, 'a') + " cc" + after;
  ScanTester({"-l", "cc"}, reached).expect(header + std::string("541:cc\r\n"));
  const std::string beyond = lead + std::string(219, 'a') + " cc" + after;
  ScanTester({"-l", "cc"}, beyond)
      .expect(header + ("541:" + std::string(79, 'a') + "\r\n"));
}

TEST(Scanner, LineWithoutABlankAcrossARefill) {
  // 60 lines of 50 bytes, then a line from byte 3000 with no blank in the
  // first pass. The second pass starts at byte 27160 and looks from 27259,
  // which reaches the blank at 27269.
  const std::string text =
      filled(3000, "") + std::string(24269, 'a') + " cc\r\n" + filled(3000, "");
  ScanTester({"-l", "cc"}, text).expect(header + std::string("61:cc\r\n"));
}

// Lines of fixed columns, a year 1933 to 1987 in each, as in the records
// of the launcher; `years` steps through the years.
std::vector<std::string> record_lines(std::size_t count, std::size_t years) {
  static constexpr std::string_view teams[] = {
      "Oakland Raiders", "Baltimore Colts", "St. Louis Cardinals",
      "Kansas City Chiefs", "Miami Dolphins"};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back("NAC   (XV)     " +
                    std::to_string(1933 + (i * years) % 55) + "  SW  " +
                    std::string(teams[i % 5]) + "   " + std::to_string(i % 47) +
                    "-" + std::to_string(i % 13) + "  NE  Coach Wilho Naholy");
  }
  return lines;
}

// Lines of English words, a year and a team now and then.
std::vector<std::string> text_lines(std::size_t count) {
  static constexpr std::string_view words[] = {
      "the",    "coach", "of",         "a",    "season",
      "in",     "which", "dolphins",   "and",  "1972",
      "played", "were",  "remembered", "long", "after"};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line;
    for (std::size_t w = 0; w < 9; ++w) {
      if (w > 0) line += ' ';
      line += words[(i * 7 + w * w * 3 + w) % 15];
    }
    lines.push_back(line);
  }
  return lines;
}

bool holds_folded(std::string line, const std::string& term) {
  for (char& c : line) c = static_cast<char>(std::tolower(c));
  return line.find(term) != std::string::npos;
}

TEST(Scanner, ProbesChosenForTheDataKeepTheListing) {
  // Files large enough that the plans are chosen again for their bytes,
  // whose data changes its character after the first buffer: what is
  // listed is what the reference lists.
  struct Case {
    const char* name;
    std::vector<std::string> terms;
    bool and_all;
    std::vector<std::vector<std::string>> parts;
  };
  const Case cases[] = {
      {"years, then text",
       {"1972"},
       false,
       {record_lines(1500, 7), text_lines(1500)}},
      {"text, then years",
       {"1972"},
       false,
       {text_lines(1500), record_lines(1500, 7)}},
      // For text both years are probed at 1 and 9, each one byte; for the
      // records at 7 or 5 and 2 or 3, which the vector routine looks up.
      {"two years, then text",
       {"1972", "1953"},
       false,
       {record_lines(1500, 7), text_lines(1500)}},
      {"years, text, years of other steps",
       {"1972", "dolphins"},
       false,
       {record_lines(1000, 7), text_lines(1000), record_lines(1000, 3)}},
      {"-a: the rarest term changes",
       {"1972", "dolphins", "coach"},
       true,
       {record_lines(1500, 7), text_lines(1500), record_lines(1500, 11)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::string listed;
    std::size_t number = 0;
    for (const std::vector<std::string>& part : c.parts) {
      for (const std::string& line : part) {
        text += line + "\r\n";
        ++number;
        std::size_t held = 0;
        for (const std::string& term : c.terms) {
          if (holds_folded(line, term)) ++held;
        }
        if (c.and_all ? held == c.terms.size() : held > 0) {
          listed += std::to_string(number) + ":" + line + "\r\n";
        }
      }
    }
    ASSERT_GT(text.size(), scan_buffer_size + 4 * refill_size);
    std::vector<std::string> arguments = {c.and_all ? "-al" : "-l"};
    arguments.insert(arguments.end(), c.terms.begin(), c.terms.end());
    std::string expected =
        c.terms.size() < 2 ? "" : testing::searching_for(c.terms, c.and_all);
    expected += header;
    expected += listed;
    ScanTester(arguments, text).expect(expected);
  }
}

TEST(Scanner, ChoosesTheProbesForEachFileAnew) {
  // The years choose other probes than text; the next file, too small to
  // be looked at, is searched with those for text again. An AND of lines
  // takes the lines without its rarest term in the data, here the year.
  std::string records;
  for (const std::string& line : record_lines(4000, 7)) {
    records += line + "\r\n";
  }
  struct Case {
    std::vector<std::string_view> terms;
    bool and_all;
    int rare_term;  // the rare plan in use after the records; -1: none
  };
  const Case cases[] = {
      {{"1972"}, false, -1},
      {{"1972", "dolphins", "coach"}, true, 2},
  };
  for (const Case& c : cases) {
    SearchSettings settings;
    settings.and_all = c.and_all ? 1 : 0;
    testing::FakePlatform fake;
    fake.add_file("records.txt", records);
    fake.add_file("small.txt", "1972\r\n");
    Listing listing(settings, fake.platform);
    const CompiledSearch search = compile_search(settings, c.terms);
    Scanner scanner(settings, search, listing, fake.file);
    const ProbeOffsets for_text = offsets_of(search.plan().fingerprint());
    scanner.search_file("", "records.txt");
    EXPECT_NE(offsets_of(scanner.plan().fingerprint()), for_text);
    if (c.rare_term >= 0) {
      ASSERT_EQ(search.rare_plan_count(), 3);
      // Dolphins is the rarest by the model of text.
      EXPECT_EQ(search.rare_group(), 0b010);
      EXPECT_EQ(search.rare_group(c.rare_term), 0b001);
      ASSERT_NE(scanner.rare_plan(), nullptr);
      EXPECT_EQ(scanner.rare_plan()->fingerprint().tables,
                search.rare_plan(c.rare_term)->fingerprint().tables);
    }
    scanner.search_file("", "small.txt");
    EXPECT_EQ(offsets_of(scanner.plan().fingerprint()), for_text);
    if (c.rare_term >= 0) {
      EXPECT_EQ(scanner.rare_plan()->fingerprint().tables,
                search.rare_plan()->fingerprint().tables);
    }
  }
}

TEST(Scanner, LineNumbersDoNotWrap) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += "\r\n";
  text += "needle\r\n";
  ScanTester({"-l", "needle"}, text)
      .expect(header + std::string("70001:needle\r\n"));
}

TEST(Scanner, OpenFailureEndsTheRun) {
  testing::FakePlatform fake;
  // The directory lists gone.txt but no contents are given for it, so opening it fails. The second
  // file holds a match that would show up in the output if the run went on.
  fake.directory.directories["."] = {{"gone.txt", true}, {"next.txt", true}};
  fake.file.files["next.txt"] = "x";
  EXPECT_EQ(fake.run({"x", "*.txt"}), 1);
  EXPECT_EQ(fake.out.text, "");
  EXPECT_EQ(fake.err.text,
            "\r\n Some open failure: gone.txt (No such file or directory)");
  // Only the first name was tried, so the failure ended the run and did not just skip a file.
  EXPECT_EQ(fake.file.opened, std::vector<std::string>{"gone.txt"});
}

TEST(Scanner, CtrlCEndsTheScanWithExitCodeOne) {
  testing::FakePlatform fake;
  // Both lines match, so a scan that missed the interrupt would list them after the header.
  fake.add_file("f.txt", "x\r\nx\r\n");
  fake.file.interrupt_at = 0;  // pressed while the first block is read
  const int code = fake.run({"x", "f.txt"});
  // The flag is global and outlives this run; left set, it would reach the tests that follow.
  interrupt_requested = 0;
  EXPECT_EQ(code, 1);
  // The header went out before the scan met its first line end.
  EXPECT_EQ(fake.out.text, header);
  EXPECT_GE(fake.keys.restores, 1);
}

}  // namespace
}  // namespace kws
