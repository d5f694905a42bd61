// End-to-end tests of matching and of the line-by-line modes: case, the
// period, whole words, option h, the plain, all-strings and first-find modes
// and the formats of a reported line.
#include <map>
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// One search of f.txt and its whole standard output.
struct MatchCase {
  const char* name;
  std::vector<std::string> args;  // options and terms; "f.txt" is added
  std::string data;
  std::string out;
};

void check_matches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("f.txt", c.data);
    std::vector<std::string> args = c.args;
    args.emplace_back("f.txt");
    EXPECT_TRUE(run_gave(run_kws(args, dir.path()), c.out, "", 0));
  }
}

const std::string f = searching("f.txt");

std::string found(std::initializer_list<std::string_view> lines) {
  return f + crlf_lines(lines);
}

TEST(Matching, CaseFoldsOnlyTheLettersAToZ) {
  // clang-format off
  check_matches({
      {"any case by default", {"abc"}, "ABC\nabc\naBc\nxbc\n",
       found({"ABC", "abc", "aBc"})},
      {"upper-case term", {"ABC"}, "ABC\nabc\nxbc\n", found({"ABC", "abc"})},
      {"option c", {"-c", "abc"}, "ABC\nabc\naBc\n", found({"abc"})},
      {"option c, upper-case term", {"-c", "ABC"}, "ABC\nabc\n",
       found({"ABC"})},
      {"a byte above 127 matches only itself", {"\xE9"}, "\xC9\n\xE9\n",
       found({"\xE9"})},
      {"and the other way", {"\xC9"}, "\xC9\n\xE9\n", found({"\xC9"})},
      {"digits and signs match themselves", {"a-1"}, "A-1\na_1\n",
       found({"A-1"})},
  });
  // clang-format on
}

TEST(Matching, APeriodMatchesAnyByte) {
  // clang-format off
  check_matches({
      {"any character", {"a.c"}, "abc\na-c\na.c\nac\nabbc\n",
       found({"abc", "a-c", "a.c"})},
      {"the line end", {"ab."}, "xab\nyab", found({"xab"})},
      {"a CR", {"ab."}, "zab\r\n", found({"zab"})},
      {"across a line end", {"-l", "a.c"}, "a\nc\nb\n", found({"1:a"})},
      {"a leading period needs a candidate byte", {".bc"}, "abc\n.bc\n",
       found({".bc"})},
      {"another string makes the byte a candidate", {".bc/axe"},
       "abc\n.bc\nxbc\n", found({"abc", ".bc"})},
      {"only periods", {"a..."}, "ab\nabc\n", found({"ab", "abc"})},
  });
  // clang-format on
}

TEST(Matching, FirstStringThatMatchesWinsAtAPosition) {
  // In document mode each string keeps its own line, which shows which
  // string a position gave.
  // clang-format off
  check_matches({
      {"the shorter string first hides the longer", {"-d", "foo", "foobar"},
       "foobar foo\n", crlf_lines({"SEARCHING FOR: foo, foobar, "}) + f},
      {"the longer string first", {"-d", "foobar", "foo"}, "foobar foo\n",
       crlf_lines({"SEARCHING FOR: foobar, foo, "}) +
           found({"foobar foo", "foobar foo"})},
  });
  // clang-format on
}

TEST(Matching, WholeWordsOnBothSides) {
  // clang-format off
  check_matches({
      {"word edges", {"-w", "cat"},
       "cat\n(cat)\ncat.\nconcat\ncats\ncat_x\nCAT\ncat9\n9cat\n",
       found({"cat", "(cat)", "cat.", "cat_x", "CAT"})},
      {"the end of the data ends a word", {"-w", "cat"}, "x cat",
       found({"x cat"})},
      {"a hit after a refused position", {"-w", "cat"}, "concat cat\n",
       found({"concat cat"})},
      {"bytes above 127 are not word characters", {"-w", "cat"},
       "\xE9" "cat\xE9\n", found({"\xE9" "cat\xE9"})},
      {"with option h they are", {"-wh", "cat"}, "\xE9" "cat\xE9\n", f},
      {"with option h a high blank is not", {"-wh", "cat"}, "\xA0" "cat\xA0\n",
       found({" cat "})},
      {"all strings must be whole words", {"-aw", "cat", "dog"},
       "concat dog\ncat dog\ndog cats\ndog cat\n",
       crlf_lines({"SEARCHING FOR: cat, dog,  - AND -"}) +
           found({"cat dog", "dog cat"})},
      {"upper-case options", {"-AW", "cat", "dog"}, "concat dog\ncat dog\n",
       crlf_lines({"SEARCHING FOR: cat, dog,  - AND -"}) + found({"cat dog"})},
  });
  // clang-format on
}

TEST(Matching, OptionHClearsTheHighBit) {
  // clang-format off
  check_matches({
      {"a high byte matches its low letter", {"-h", "cat"}, "\xE3\xE1\xF4\n",
       found({"cat"})},
      {"without option h it does not", {"cat"}, "\xE3\xE1\xF4\n", f},
      {"case-sensitive and high", {"-hc", "cat"}, "\xE3\xE1\xF4\n",
       found({"cat"})},
      {"case-sensitive, other case", {"-hc", "CAT"}, "\xE3\xE1\xF4\n", f},
      {"listed bytes lose their high bit", {"-h", "hit"}, "hit \xC1\xE2\n",
       found({"hit Ab"})},
      // A compared byte keeps its cleared value: 0x8A becomes a line end.
      {"a compared byte stays cleared", {"-hl", "ab/zz"}, "a\x8Ax zz\n",
       found({"2:x zz"})},
      {"a byte not compared keeps its value", {"-hl", "abc/zz"},
       "aq\x8Azz\n", found({"1:aq\nzz"})},
      // The candidate's own byte becomes a line end that the scan has passed:
      // the scan goes back to it, so the rest of the line is searched as the
      // next line (only the empty line was listed before).
      {"a hit's own byte cleared to a line end", {"-hbl", "\"o/\x8A\""},
       "\x8AO", found({"1:", "2:O"})},
      // The data byte loses its high bit before it is compared, so a string
      // holding a byte above 127 can never match under option h.
      {"a high byte in the string never matches", {"-h", "x\xE9"},
       "x\xE9\nxi\n", f},
      {"the header line keeps its bytes", {"-h", "\xE9", "zz"}, "zz\n",
       crlf_lines({"SEARCHING FOR: \xE9, zz, "}) + found({"zz"})},
  });
  // clang-format on
}

TEST(Matching, OptionHKeepsTheFileHeaderButNotTheUnixPrefix) {
  TempDir dir;
  dir.write("\xE9.txt", "hit\n");
  EXPECT_TRUE(run_gave(run_kws({"-h", "hit", "\xE9.txt"}, dir.path()),
                       searching("\xE9.txt") + crlf_lines({"hit"}), "", 0));
  EXPECT_TRUE(run_gave(run_kws({"-uh", "hit", "\xE9.txt"}, dir.path()),
                       crlf_lines({"i.txt:hit"}), "", 0));
}

TEST(Modes, PlainAndAllStrings) {
  const std::string and_header =
      crlf_lines({"SEARCHING FOR: foo, bar,  - AND -"});
  // clang-format off
  check_matches({
      {"any term reports the line", {"foo", "bar"}, "foo\nbar\nnone\n",
       crlf_lines({"SEARCHING FOR: foo, bar, "}) + found({"foo", "bar"})},
      {"all terms", {"-a", "foo", "bar"}, "foo bar\nfoo\nbar\nbarfoo\n",
       and_header + found({"foo bar", "barfoo"})},
      {"one alternative stands for its term", {"-a", "foo/baz", "bar"},
       "baz bar\nfoo\nbar baz\nbaz\n",
       crlf_lines({"SEARCHING FOR: foo/baz, bar,  - AND -"}) +
           found({"baz bar", "bar baz"})},
      {"a line with many hits is reported once", {"-a", "foo", "bar"},
       "foo x foo bar foo bar\n", and_header + found({"foo x foo bar foo bar"})},
      {"an empty string stops the walk, so the AND is never met",
       {"-a", "abc/", "x"},
       "abc x\n",
       crlf_lines({"SEARCHING FOR: abc/, x,  - AND -"}) + f},
      {"a single string with a period", {"-a", "a.c"}, "abc\nxyz\na-c\n",
       found({"abc", "a-c"})},
      {"line numbers", {"-al", "foo", "bar"}, "x\nfoo\nbar foo\n",
       and_header + found({"3:bar foo"})},
      {"first find only", {"-af", "foo", "bar"}, "foo\nbar foo\nfoo bar\n",
       and_header + found({"bar foo"})},
  });
  // clang-format on
}

TEST(Modes, AllStringsLooksOnlyAtTheCopyOfTheLine) {
  // The copy ends 105 bytes after the hit and holds at most 180 bytes.
  const std::string and_header =
      crlf_lines({"SEARCHING FOR: abc, def,  - AND -"});
  const std::string shown = "abc" + std::string(76, 'x');
  // clang-format off
  check_matches({
      {"second term within 180 bytes", {"-a", "abc", "def"},
       "abc" + std::string(174, 'x') + "def\n", and_header + found({shown})},
      {"second term past 180 bytes", {"-a", "abc", "def"},
       "abc" + std::string(175, 'x') + "def\n", and_header + f},
      // The scan cannot find "ab." at the end of the data, but past the
      // end of the copy every byte counts as a line end.
      {"a period matches past the end of the copy", {"-a", "xy", "ab."},
       "xy ab",
       crlf_lines({"SEARCHING FOR: xy, ab.,  - AND -"}) + found({"xy ab"})},
      {"first term more than 105 bytes after the second", {"-a", "def", "abc"},
       "def" + std::string(102, 'x') + "abc\n",
       crlf_lines({"SEARCHING FOR: def, abc,  - AND -"}) +
           found({"def" + std::string(76, 'x')})},
  });
  // clang-format on
}

TEST(Modes, FirstFindStopsEachFile) {
  TempDir dir;
  dir.write("a.txt", "hit 1\nhit 2\n");
  dir.write("b.txt", "x\nhit 3\nhit 4\n");
  dir.write("c.txt", "none\n");
  std::string out;
  const std::map<std::string, std::string> blocks = {
      {"a.txt", searching("a.txt") + crlf_lines({"hit 1"})},
      {"b.txt", searching("b.txt") + crlf_lines({"hit 3"})},
      {"c.txt", searching("c.txt")}};
  for (const std::string& name : dir_order(dir.path())) out += blocks.at(name);
  EXPECT_TRUE(
      run_gave(run_kws({"-f", "hit", "*.txt"}, dir.path()), out, "", 0));
}

TEST(Formats, ReportedLinesWithNameAndNumber) {
  const std::string line100(100, 'q');
  // clang-format off
  check_matches({
      {"text only", {"hit"}, "x\nthe hit\n", found({"the hit"})},
      {"line number", {"-l", "hit"}, "x\nthe hit\n", found({"2:the hit"})},
      {"unix style", {"-u", "hit"}, "x\nthe hit\n", crlf_lines({"f.txt:the hit"})},
      {"unix style and number", {"-ul", "hit"}, "x\nthe hit\n",
       crlf_lines({"f.txt:2:the hit"})},
      {"79 characters of a longer line", {"q"}, line100 + "\n",
       found({line100.substr(0, 79)})},
      {"79 characters after the prefix", {"-ul", "q"}, line100 + "\n",
       crlf_lines({"f.txt:1:" + line100.substr(0, 79)})},
  });
  // clang-format on
}

TEST(Formats, UnixStyleNamesTheFileWithoutItsPath) {
  TempDir dir;
  dir.make_dir("sub");
  std::string notes;
  for (int i = 1; i < 12; ++i) notes += "line " + std::to_string(i) + "\r\n";
  dir.write("sub/NOTES.TXT", notes + "line 12 hit\r\n");
  EXPECT_TRUE(run_gave(run_kws({"-ul", "hit", "sub/notes.txt"}, dir.path()),
                       crlf_lines({"NOTES.TXT:12:line 12 hit"}), "", 0));
}

}  // namespace
}  // namespace kws::cli
