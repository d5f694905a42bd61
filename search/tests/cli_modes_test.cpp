// End-to-end tests of the AND searches over several lines: windows of a
// given span with their balancing and separators, and the whole document.
#include <map>
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// Lines "line 1" to "line n"; a line in `extra` gets " " and that text.
std::string numbered(int n, const std::map<int, std::string>& extra,
                     bool final_line_end = true) {
  std::string data;
  for (int i = 1; i <= n; ++i) {
    data += "line " + std::to_string(i);
    if (const auto it = extra.find(i); it != extra.end())
      data += " " + it->second;
    if (i < n || final_line_end) data += "\n";
  }
  return data;
}

// Expected first line for the tests that call run_kws directly on several files; check_modes
// builds its own from the terms and options of the case.
const std::string header = "SEARCHING FOR: alpha, beta, \r\n";
const std::string f = searching("f.txt");

// A search for alpha and beta in f.txt.
struct ModeCase {
  const char* name;
  std::vector<std::string> options;
  std::string data;
  // Given without the line ends, which check_modes adds. An empty list means that the header lines
  // alone are expected, so the search must report nothing.
  std::vector<std::string> listed;  // lines after the file header
  // The default lets most cases leave the terms out; it has to stay the last member for that to
  // work with positional initializers.
  std::vector<std::string> terms = {"alpha", "beta"};
};

// Derives the header lines from the options and terms of the case, so that a case states only the
// lines listed below them. Each run must also leave standard error empty and exit with 0, even
// when nothing is listed.
void check_modes(const std::vector<ModeCase>& cases) {
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("f.txt", c.data);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), c.terms.begin(), c.terms.end());
    args.emplace_back("f.txt");
    // Options u and a change the header lines, as documented.
    const auto given = [&c](char letter) {
      // Looks for the letter anywhere in an option argument, because letters and digits are
      // combined: "-3afl" counts as giving a. The test is case-sensitive, so a case must use
      // lower-case letters here.
      for (const std::string& o : c.options) {
        if (o.find(letter) != std::string::npos) return true;
      }
      return false;
    };
    const bool unix_style = given('u');
    std::string out;
    if (c.terms.size() >= 2 && !unix_style) {
      out = "SEARCHING FOR: ";
      for (const std::string& t : c.terms) out += t + ", ";
      // The blank of the last ", " stays in front of this text, so "-3afl" expects "SEARCHING FOR:
      // alpha, beta,  - AND -" with two blanks.
      if (given('a')) out += " - AND -";
      out += "\r\n";
    }
    if (!unix_style) out += f;
    for (const std::string& l : c.listed) out += l + "\r\n";
    EXPECT_TRUE(run_gave(run_kws(args, dir.path()), out, "", 0));
  }
}

TEST(Window, WorkedExamples) {
  // clang-format off
  check_modes({
      {"span 3 waits one line to balance", {"-3l"},
       numbered(20, {{10, "alpha"}, {11, "beta"}}),
       {"10:line 10 alpha", "11:line 11 beta", "12:line 12", "+-+"}},
      {"span 2, both terms on one line", {"-2l"},
       numbered(10, {{5, "alpha beta"}}),
       {"5:line 5 alpha beta", "6:line 6", "+-+"}},
      {"span 1 lists a line with every term at once", {"-1l"},
       numbered(8, {{3, "beta alpha"}, {4, "alpha"}, {6, "alpha beta alpha beta"}}),
       {"3:line 3 beta alpha", "+-+", "6:line 6 alpha beta alpha beta", "+-+"}},
      {"span 5 at the start of a file", {"-5l"},
       numbered(10, {{1, "alpha"}, {2, "beta"}}),
       {"1:line 1 alpha", "2:line 2 beta", "3:line 3", "4:line 4", "+-+"}},
      {"overlapping windows list each line once", {"-3l"},
       numbered(10, {{1, "alpha"}, {2, "beta"}, {4, "alpha"}}),
       {"1:line 1 alpha", "2:line 2 beta", "3:line 3", "+-+", "4:line 4 alpha",
        "+-+"}},
      {"without line numbers", {"-3"},
       numbered(20, {{10, "alpha"}, {11, "beta"}}),
       {"line 10 alpha", "line 11 beta", "line 12", "+-+"}},
      {"unix style", {"-3ul"},
       numbered(20, {{10, "alpha"}, {11, "beta"}}),
       {"f.txt:10:line 10 alpha", "f.txt:11:line 11 beta", "f.txt:12:line 12",
        "+-+"}},
      {"options a and f change nothing", {"-3afl"},
       numbered(20, {{10, "alpha"}, {11, "beta"}, {15, "alpha beta"}}),
       {"10:line 10 alpha", "11:line 11 beta", "12:line 12", "+-+",
        "14:line 14", "15:line 15 alpha beta", "16:line 16", "+-+"}},
      {"terms too far apart", {"-3l"},
       numbered(20, {{10, "alpha"}, {13, "beta"}}), {}},
  });
  // clang-format on
}

// The explicit lengths 17 and 11 keep the string constructor from stopping at the NUL; they must
// follow any change of the text. The literal "alpha\x01" is split before "beta" because b is a
// hexadecimal digit and would be read as part of the escape.
TEST(Window, ListsLinesAsTheyStand) {
  const std::string long_line = "alpha beta " + std::string(100, 'w');
  // clang-format off
  check_modes({
      {"a TAB stays a TAB", {"-1"}, "alpha\tbeta\n", {"alpha\tbeta", "+-+"}},
      {"a NUL not yet passed ends the listed line", {"-1"},
       std::string("alpha beta\0gamma\n", 17), {"alpha beta", "+-+"}},
      {"a NUL passed shows as byte 1", {"-1"},
       std::string("alpha\0beta\n", 11), {"alpha\x01" "beta", "+-+"}},
      {"79 characters of a long line", {"-1"}, long_line + "\n",
       {long_line.substr(0, 79), "+-+"}},
  });
  // clang-format on
}

TEST(Window, SpanZeroIsNeverSatisfied) {
  const std::string data = numbered(6, {{2, "alpha beta"}, {3, "alpha"}});
  check_modes({
      {"option p", {"-p"}, data, {}},
      {"span 0", {"-0"}, data, {}},
      {"span 00", {"-l00"}, data, {}},
  });
}

TEST(Window, SpanIsAtMost15AndTheLastNumberCounts) {
  const std::vector<std::string> first15 = [] {
    std::vector<std::string> l = {"1:line 1 alpha"};
    for (int i = 2; i < 15; ++i)
      l.push_back(std::to_string(i) + ":line " + std::to_string(i));
    l.emplace_back("15:line 15 beta");
    l.emplace_back("+-+");
    return l;
  }();
  const std::string at15 = numbered(30, {{1, "alpha"}, {15, "beta"}});
  const std::string at16 = numbered(30, {{1, "alpha"}, {16, "beta"}});
  const std::vector<std::string> first9 = {
      "1:line 1 alpha", "2:line 2", "3:line 3", "4:line 4",      "5:line 5",
      "6:line 6",       "7:line 7", "8:line 8", "9:line 9 beta", "+-+"};
  // The terms cover nine lines: span 9 lists them and span 5 lists nothing, which shows which of
  // two given numbers was used.
  const std::string at9 = numbered(20, {{1, "alpha"}, {9, "beta"}});
  // clang-format off
  check_modes({
      {"span 15", {"-15l"}, at15, first15},
      {"span 40 is 15", {"-40l"}, at15, first15},
      {"a six-digit span is 15", {"-l999999"}, at15, first15},
      {"a span too big for any integer is 15", {"-l99999999999999999999999"},
       at15, first15},
      {"span 40 does not reach 16 lines", {"-40l"}, at16, {}},
      {"the later number counts", {"-5", "-9l"}, at9, first9},
      {"the later number counts, other order", {"-9", "-5l"}, at9, {}},
      {"numbers and letters in one argument", {"-l9"}, at9, first9},
  });
  // clang-format on
}

TEST(Window, WaitingWindowIsShownWhenTheFileEnds) {
  // clang-format off
  check_modes({
      {"no line end after the last line", {"-5l"}, "alpha\nbeta",
       {"1:alpha", "2:beta", "+-+"}},
      // The final line end begins an empty last line, listed like any other.
      {"a line end after the last line", {"-5l"}, "alpha\nbeta\n",
       {"1:alpha", "2:beta", "3:", "+-+"}},
      {"the empty last line without numbers", {"-5"}, "alpha\nbeta\n",
       {"alpha", "beta", "", "+-+"}},
      {"balanced by the final line end", {"-2l"}, "x\nalpha beta\n",
       {"2:alpha beta", "3:", "+-+"}},
  });
  // clang-format on
}

TEST(Window, AWindowAcrossARefillListsItsLinesWhole) {
  // Line 272 starts 60 bytes before the first pass stops and ends after it;
  // its window is listed after the buffer has been refilled.
  std::string data;
  for (int i = 0; i < 271; ++i) data += std::string(99, 'z') + "\n";
  const std::string line272 = std::string(55, 'z') + " alpha";
  data += line272 + "\nbeta here\nafter\n";
  for (int i = 0; i < 40; ++i) data += std::string(99, 'z') + "\n";
  check_modes({{"span 3 across the refill",
                {"-3l"},
                data,
                {"272:" + line272, "273:beta here", "274:after", "+-+"}}});
}

// When a.txt is read first, alpha on its last line is followed by beta on the first line of b.txt,
// close enough for span 5. Only the file headers may appear, so no hit may be carried over.
TEST(Window, NeverSpansTwoFiles) {
  TempDir dir;
  dir.write("a.txt", "x\nx\nalpha\n");
  dir.write("b.txt", "beta\nx\nx\n");
  std::string out = header;
  for (const std::string& name : dir_order(dir.path())) out += searching(name);
  EXPECT_TRUE(run_gave(run_kws({"-5", "alpha", "beta", "*.txt"}, dir.path()),
                       out, "", 0));
}

TEST(Document, WorkedExamples) {
  // clang-format off
  check_modes({
      {"the latest line of each string", {"-dl"},
       numbered(12, {{3, "alpha"}, {7, "alpha"}, {9, "beta"}, {11, "alpha beta"}}),
       {"7:line 7 alpha", "9:line 9 beta"}},
      {"lines in the order of the strings", {"-dl"},
       numbered(8, {{2, "gamma"}, {4, "alpha"}, {6, "beta"}}),
       {"4:line 4 alpha", "2:line 2 gamma", "6:line 6 beta"},
       {"alpha/gamma", "beta"}},
      {"a line with two strings is listed twice", {"-dl"},
       "x\nalpha beta\n", {"2:alpha beta", "2:alpha beta"}},
      {"a missing term lists nothing", {"-dl"},
       numbered(5, {{2, "alpha"}, {4, "alpha"}}), {}},
      {"one term ends the file at its first hit", {"-dl"},
       "x\nalpha 1\nalpha 2\n", {"2:alpha 1"}, {"alpha"}},
      {"the span does not matter", {"-d5l"},
       numbered(30, {{1, "alpha"}, {25, "beta"}}),
       {"1:line 1 alpha", "25:line 25 beta"}},
      {"a TAB in a document line is a blank", {"-d"}, "alpha\tx\nbeta\n",
       {"alpha x", "beta"}},
      {"unix style", {"-dul"}, "beta\nalpha\n",
       {"f.txt:2:alpha", "f.txt:1:beta"}},
  });
  // clang-format on
}

// a.txt and c.txt each lack one term, so a hit kept from another file would make them list
// something. In b.txt alpha comes first although it is found last, since the order is that of the
// terms.
TEST(Document, EachFileIsADocumentOfItsOwn) {
  TempDir dir;
  dir.write("a.txt", "alpha\n");
  dir.write("b.txt", "beta\nx\nalpha\n");
  dir.write("c.txt", "beta\n");
  const std::map<std::string, std::string> blocks = {
      {"a.txt", searching("a.txt")},
      {"b.txt", searching("b.txt") + crlf_lines({"3:alpha", "1:beta"})},
      {"c.txt", searching("c.txt")}};
  std::string out = header;
  // The blocks are joined in the order dir_order gives, so the test does not depend on how the
  // directory sorts its names; at() throws for a name without a block.
  for (const std::string& name : dir_order(dir.path())) out += blocks.at(name);
  EXPECT_TRUE(run_gave(run_kws({"-dl", "alpha", "beta", "*.txt"}, dir.path()),
                       out, "", 0));
}

}  // namespace
}  // namespace kws::cli
