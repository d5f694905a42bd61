// End-to-end tests of how files are read: the binary test, line ends, NUL
// and TAB bytes, long lines, and hits at every edge of the read buffer.
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// Sizes of the reader that a listing depends on: the first read, the later
// reads, and where a pass that is not the last one stops.
constexpr std::size_t first_read = 28160;
constexpr std::size_t later_read = 24064;
constexpr std::size_t pass_stop = 27160;

// A file with its search, and the lines expected after the file's header.
struct ScanCase {
  const char* name;
  std::vector<std::string> options;
  std::string data;
  std::vector<std::string> lines;  // reported lines, without CR LF
  std::string term = "hit";
};

std::string listing_of(const std::vector<std::string>& lines) {
  std::string all = searching("f.txt");
  for (const std::string& l : lines) all += l + "\r\n";
  return all;
}

void check_scan(const ScanCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  dir.write("f.txt", c.data);
  std::vector<std::string> args = c.options;
  args.push_back(c.term);
  args.emplace_back("f.txt");
  EXPECT_TRUE(run_gave(run_kws(args, dir.path()), listing_of(c.lines), "", 0));
}

// n lines of 99 letters z, each ending in LF: 100 bytes a line.
std::string filler(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += std::string(99, 'z') + "\n";
  return s;
}

std::string first79(const std::string& s) { return s.substr(0, 79); }

std::string repeated(const std::string& s, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += s;
  return all;
}

TEST(Scanner, BinaryTestCountsTwentyOneOddBytesInTheFirst512) {
  const auto with_odd = [](char odd, std::size_t count) {
    return "hit line\n" + std::string(count, odd) + "\n" +
           std::string(600, 'y');
  };
  const std::vector<std::string> found = {"hit line"};
  const std::vector<std::string> found_hit = {"hit"};
  const std::vector<std::string> skipped = {"Hex file skipped"};
  // clang-format off
  const std::vector<ScanCase> cases = {
      {"21 bytes of 1", {}, with_odd('\x01', 21), skipped},
      {"20 bytes of 1", {}, with_odd('\x01', 20), found},
      {"21 NUL bytes", {}, with_odd('\0', 21), skipped},
      {"21 bytes of 8", {}, with_odd('\x08', 21), skipped},
      {"21 bytes of 128", {}, with_odd('\x80', 21), skipped},
      {"21 bytes of 255", {}, with_odd('\xFF', 21), skipped},
      {"20 bytes of 255", {}, with_odd('\xFF', 20), found},
      {"TAB does not count", {}, with_odd('\t', 200), found},
      {"byte 11 does not count", {}, with_odd('\x0B', 200), found},
      {"byte 27 does not count", {}, with_odd('\x1B', 200), found},
      {"byte 127 does not count", {}, with_odd('\x7F', 200), found},
      {"CR does not count", {}, with_odd('\r', 200), found},
      {"odd bytes after the first 512 do not count", {},
       "hit line\n" + std::string(20, '\x02') + std::string(600, 'y') +
           std::string(100, '\x02'),
       found},
      {"byte 512 is outside the test", {},
       "hit line\n" + std::string(20, '\x02') + std::string(512 - 29, 'y') +
           std::string(1, '\x02'),
       found},
      {"byte 511 is inside the test", {},
       "hit line\n" + std::string(20, '\x02') + std::string(511 - 29, 'y') +
           std::string(1, '\x02'),
       skipped},
      // The last lead byte is cut off by the end of the file: well formed.
      {"a short file", {}, "hit\n" + std::string(21, '\xE9'), found_hit},
      {"a short file, one more", {}, "hit\n" + std::string(22, '\xE9'),
       skipped},
      {"Latin-1 accented text counts as binary", {},
       "hit\n" + std::string(30, 'a') + std::string(21, '\xE9') + "\n",
       skipped},
      // UTF-8 text is text; what is not well-formed UTF-8 still counts.
      {"UTF-8 German text is searched", {},
       "hit\n" + repeated("Gr\xC3\xBC\xC3\x9F" "e \xC3\xA4 ", 40), found_hit},
      {"UTF-8 sequences of 2, 3 and 4 bytes", {},
       "hit\n" + repeated("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 40), found_hit},
      {"11 overlong pairs count 22", {}, "hit\n" + repeated("\xC0\xAF", 11) + "!",
       skipped},
      {"10 overlong pairs count 20", {}, "hit\n" + repeated("\xC0\xAF", 10) + "!",
       found_hit},
      {"overlong 3-byte forms count", {}, "hit\n" + repeated("\xE0\x80\x80", 7) + "!",
       skipped},
      {"surrogates count", {}, "hit\n" + repeated("\xED\xA0\x80", 7) + "!",
       skipped},
      {"code points past U+10FFFF count", {},
       "hit\n" + repeated("\xF4\x90\x80\x80", 6) + "!", skipped},
      {"F5 is never a lead byte", {},
       "hit\n" + repeated("\xF5\x80\x80\x80", 6) + "!", skipped},
      {"stray continuation bytes count", {},
       "hit\n" + repeated("a\xA9", 21), skipped},
      {"a sequence cut off by byte 512 counts as well formed", {},
       "hit line\n" + std::string(20, '\x02') + std::string(511 - 29, 'y') +
           "\xE2\x82\xAC",
       found},
      {"option b searches it", {"-b"}, with_odd('\x01', 21), found},
      {"option b with NUL bytes", {"-b"},
       std::string("line\0hit\n", 9) + std::string(30, '\0'),
       {"line\x01hit"}},
  };
  // clang-format on
  for (const ScanCase& c : cases) check_scan(c);
}

TEST(Scanner, SkippedAndEmptyFilesInUnixStyleListNothing) {
  TempDir dir;
  dir.write("bin.dat", "hit\n" + std::string(21, '\x01'));
  dir.write("empty.txt", "");
  EXPECT_TRUE(
      run_gave(run_kws({"-u", "hit", "bin.dat"}, dir.path()), "", "", 0));
  EXPECT_TRUE(
      run_gave(run_kws({"-u", "hit", "empty.txt"}, dir.path()), "", "", 0));
  EXPECT_TRUE(run_gave(run_kws({"hit", "empty.txt"}, dir.path()),
                       searching("empty.txt"), "", 0));
  EXPECT_TRUE(run_gave(run_kws({"-bl", "hit", "empty.txt"}, dir.path()),
                       searching("empty.txt"), "", 0));
  EXPECT_TRUE(run_gave(run_kws({"-ub", "hit", "bin.dat"}, dir.path()),
                       crlf_lines({"bin.dat:hit"}), "", 0));
}

TEST(Scanner, CrLfAndLfCrEndOneLineAnyOtherLineEndByteOneByItself) {
  // Until CR CR and LF LF were taken for one line end, the blank line of an
  // LF file went uncounted and every later line number was short.
  // clang-format off
  const std::vector<ScanCase> cases = {
      {"CR LF", {"-l"}, "a\r\nhit\r\n", {"2:hit"}},
      {"LF CR", {"-l"}, "a\n\rhit\n", {"2:hit"}},
      {"CR CR: two line ends (was one)", {"-l"}, "a\r\rhit\n", {"3:hit"}},
      {"LF LF: a blank line is counted (was not)", {"-l"}, "a\n\nhit\n",
       {"3:hit"}},
      {"CR LF CR LF: a blank line is counted", {"-l"}, "a\r\n\r\nhit\r\n",
       {"3:hit"}},
      {"three LFs: three line ends (was two)", {"-l"}, "a\n\n\nhit\n",
       {"4:hit"}},
      {"CR CR LF: a lone CR, then CR LF", {"-l"}, "a\r\r\nhit", {"3:hit"}},
      {"LF CR LF: LF CR, then a lone LF", {"-l"}, "a\n\r\nhit", {"3:hit"}},
      {"LF CR CR LF: two pairs", {"-l"}, "a\n\r\r\nhit", {"3:hit"}},
      {"LF LF CR: a lone LF, then LF CR", {"-l"}, "a\n\n\rhit", {"3:hit"}},
      {"CR LF then LF", {"-l"}, "a\r\n\nhit", {"3:hit"}},
      {"CR alone", {"-l"}, "a\rhit\r", {"2:hit"}},
      {"no line end at the end", {"-l"}, "a\nhit", {"2:hit"}},
      {"a leading line end", {"-l"}, "\nhit", {"2:hit"}},
      {"three CR LF pairs first", {"-l"}, "\r\n\r\n\r\nhit", {"4:hit"}},
      {"the first line is 1", {"-l"}, "hit\r\nx\r\n", {"1:hit"}},
      {"line ends are not listed", {}, "x\r\nthe hit\r\ny\r\n", {"the hit"}},
  };
  // clang-format on
  for (const ScanCase& c : cases) check_scan(c);
  TempDir dir;
  dir.write("t", "a\n\nb\n");
  EXPECT_TRUE(
      run_gave(run_kws({"-ul", "b", "t"}, dir.path()), "t:3:b\r\n", "", 0));
}

TEST(Scanner, NulAndTabBytesInReportedLines) {
  // clang-format off
  const std::vector<ScanCase> cases = {
      {"a NUL passed by the scan shows as byte 1", {},
       std::string("ab\0cd hit\n", 10), {"ab\x01" "cd hit"}},
      {"a NUL not yet passed ends the text", {},
       std::string("hit\0def\n", 8), {"hit"}},
      {"a NUL at the start of the line", {},
       std::string("\0hit\n", 5), {"\x01hit"}},
      {"a TAB becomes one blank", {}, "a\thit\n", {"a hit"}},
      {"two TABs", {}, "\t\thit\t!\n", {"  hit !"}},
  };
  // clang-format on
  for (const ScanCase& c : cases) check_scan(c);
}

TEST(Scanner, LongLinesBreakAtABlankPastTheir98thCharacter) {
  const std::string a99(99, 'a');
  const std::string a100(100, 'a');
  const std::string b10(10, 'b');
  // clang-format off
  const std::vector<ScanCase> cases = {
      // The first line of a file starts its count one byte later.
      {"first line, blank at 99: not broken", {"-l"},
       a99 + " " + b10 + "\n", {"1:" + first79(a99)}, "bbb"},
      // The rest of a broken line keeps the line's number (it took the next).
      {"first line, blank at 100: broken", {"-l"},
       a100 + " " + b10 + "\n", {"1:" + b10}, "bbb"},
      {"second line, blank at 98: not broken", {"-l"},
       "x\n" + std::string(98, 'a') + " " + b10 + "\n",
       {"2:" + first79(a99)}, "bbb"},
      {"second line, blank at 99: broken", {"-l"},
       "x\n" + a99 + " " + b10 + "\n", {"2:" + b10}, "bbb"},
      {"only the first blank breaks", {"-l"},
       a100 + " cc " + b10 + "\n", {"1:cc " + b10}, "bbb"},
      {"the line after a broken one has its own number", {"-l"},
       "first\n" + std::string(100, 'b') + " zed\nq zed\n",
       {"2:zed", "3:q zed"}, "zed"},
      {"a break before CR LF: one line end", {"-l"},
       a100 + " \r\nbbb\n", {"2:bbb"}, "bbb"},
      {"a break before a lone CR: the file's CR counts", {"-l"},
       a100 + " \rbbb\n", {"2:bbb"}, "bbb"},
      {"a blank before a LF breaks into one line end", {"-l"},
       a100 + " \nbbb\n", {"2:bbb"}, "bbb"},
      {"a line end first: no break", {"-l"},
       a100 + "\n" + "x " + b10 + "\n", {"2:x " + b10}, "bbb"},
      // Candidate bytes do not look ahead; the look-ahead reaches 59 bytes.
      {"blank 59 bytes after the last ordinary byte: broken", {"-l"},
       "x\n" + a99 + std::string(58, 'z') + " " + b10 + "\n",
       {"2:" + b10}, "zq/bbb"},
      {"blank 60 bytes after the last ordinary byte: not broken", {"-l"},
       "x\n" + a99 + std::string(59, 'z') + " " + b10 + "\n",
       {"2:" + first79(a99)}, "zq/bbb"},
      {"the rest of a broken line is broken again", {"-l"},
       a100 + " " + std::string(99, 'c') + " " + b10 + "\n", {"1:" + b10},
       "bbb"},
  };
  // clang-format on
  for (const ScanCase& c : cases) check_scan(c);
}

TEST(Scanner, InAWindowTheRestOfABrokenLineKeepsItsNumber) {
  // Line 2 is broken at its blank: its rest is a line of the window of its
  // own, listed with the number 2 (it used to be 3, and zz on line 4).
  TempDir dir;
  dir.write("f.txt", "x\n" + std::string(99, 'a') + " tail hit\nzz\n");
  EXPECT_TRUE(
      run_gave(run_kws({"-l2", "hit", "zz", "f.txt"}, dir.path()),
               crlf_lines({"SEARCHING FOR: hit, zz, ", "+- Searching> f.txt",
                           "2:tail hit", "3:zz", "+-+"}),
               "", 0));
}

TEST(Scanner, AReportedLineEnds105BytesAfterItsHit) {
  const std::string x76(76, 'x');
  // clang-format off
  const std::vector<ScanCase> cases = {
      {"the byte 105 after the hit is lost", {"-l"},
       "abc" + std::string(102, 'x') + "def\n", {"1:abc" + x76}, "abc/def"},
      // The rest keeps the line's number; it used to take the next one.
      {"the rest after it keeps the line's number", {"-l"},
       "abc" + std::string(103, 'x') + "def\n", {"1:abc" + x76, "1:def"},
       "abc/def"},
      {"a hit inside the line", {"-l"},
       "yy abc" + std::string(102, 'x') + "Qdef\ndef\n",
       {"1:yy abc" + std::string(73, 'x'), "1:def", "2:def"}, "abc/def"},
      {"a line end at 105 keeps the line whole", {"-l"},
       "abc" + std::string(102, 'x') + "\ndef\n", {"1:abc" + x76, "2:def"},
       "abc/def"},
      {"two hits in one line report it once", {"-l"},
       "abc abc abc\nabc\n", {"1:abc abc abc", "2:abc"}, "abc"},
  };
  // clang-format on
  for (const ScanCase& c : cases) check_scan(c);
}

TEST(Scanner, HitsAtTheEdgesOfTheReadBuffer) {
  const auto last_line = [](std::size_t total, std::size_t full_lines) {
    return std::string(total - full_lines * 100 - 3, 'z') + "abc";
  };
  const std::string line272 =
      std::string(59, 'z') + "abc" + std::string(37, 'z');
  const std::string line272b =
      std::string(60, 'z') + "abc" + std::string(36, 'z');
  const std::string across =
      "abc" + std::string(57, 'z') + "abc" + std::string(37, 'z');
  // clang-format off
  const std::vector<ScanCase> cases = {
      {"a file of exactly one buffer", {"-l"},
       filler(281) + last_line(first_read, 281),
       {"282:" + last_line(first_read, 281)}, "abc"},
      {"a final read of 1 byte", {"-l"},
       filler(281) + last_line(first_read + 1, 281),
       {"282:" + last_line(first_read + 1, 281)}, "abc"},
      {"a final read of 24063 bytes", {"-l"},
       filler(522) + last_line(first_read + later_read - 1, 522),
       {"523:" + last_line(first_read + later_read - 1, 522)}, "abc"},
      {"a final read of 0 bytes after a full one", {"-l"},
       filler(522) + last_line(first_read + later_read, 522),
       {"523:" + last_line(first_read + later_read, 522)}, "abc"},
      {"a final read of 1 byte after a full one", {"-l"},
       filler(522) + last_line(first_read + later_read + 1, 522),
       {"523:" + last_line(first_read + later_read + 1, 522)}, "abc"},
      {"a hit across the end of the first pass", {"-l"},
       filler(271) + line272 + "\n" + filler(28),
       {"272:" + first79(line272)}, "abc"},
      {"a hit at the first byte of the second pass", {"-l"},
       filler(271) + line272b + "\n" + filler(28),
       {"272:" + first79(line272b)}, "abc"},
      // The line runs across the end of the first pass: listed whole, once.
      {"a line across the end of the pass", {"-l"},
       filler(271) + across + "\n" + filler(28),
       {"272:" + first79(across)}, "abc"},
      {"hits in every pass of a long file", {"-l"},
       "abc\n" + filler(271) + across + "\n" + filler(300) + "abc\n" +
           filler(400) + "abc",
       {"1:abc", "273:" + first79(across), "574:abc", "975:abc"}, "abc"},
  };
  // clang-format on
  // The fixtures lie where their names say.
  ASSERT_EQ(cases[0].data.size(), first_read);
  ASSERT_EQ(cases[2].data.size(), first_read + later_read - 1);
  ASSERT_LT(filler(271).size(), pass_stop);
  ASSERT_GT(filler(271).size() + across.size(), pass_stop);
  for (const ScanCase& c : cases) check_scan(c);
}

TEST(Scanner, ALineLongerThanTheCarryOverIsListedFromTheBufferFront) {
  // The line starts at 20000 and its hit comes after the first refill, when
  // only the line's last 4096 bytes before the refill are still held.
  std::string data = filler(200) + std::string(10000, 'z') + "\n" + filler(10);
  data.replace(29000, 3, "abc");
  check_scan({"line from 20000 to 30000",
              {"-l"},
              data,
              {"201:" + std::string(79, 'z')},
              "abc"});
}

TEST(Scanner, LineNumbersDoNotWrapAt65535) {
  std::string data;
  for (int i = 1; i < 65536; ++i) data += "z\n";
  data += "abc\n";  // line 65536
  for (int i = 65537; i < 70001; ++i) data += "z\n";
  data += "abc";  // line 70001
  check_scan({"past 65535", {"-l"}, data, {"65536:abc", "70001:abc"}, "abc"});
  TempDir dir;
  dir.write("f.txt", data);
  EXPECT_TRUE(run_gave(run_kws({"-ul", "abc", "f.txt"}, dir.path()),
                       crlf_lines({"f.txt:65536:abc", "f.txt:70001:abc"}), "",
                       0));
}

}  // namespace
}  // namespace kws::cli
