// Option letters, digit runs and the usage text.
#include "settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kws {
namespace {

// Filled by position, so its order must match fields_of and the columns of the case table.
// output_is_file is left out, as no option letter sets it.
struct Fields {
  int span, window_search, word_only, unix_style, tee, line_numbers,
      case_sensitive, binary_too, strip, first_find, whole_document, and_all;
};

Fields fields_of(const SearchSettings& s) {
  return {s.span,           s.window_search,   s.word_only,      s.unix_style,
          s.tee_to_screen,  s.line_numbers,    s.case_sensitive, s.binary_too,
          s.strip_high_bit, s.first_find_only, s.whole_document, s.and_all};
}

TEST(Settings, OptionArgumentsSetTheirFields) {
  struct Case {
    std::vector<std::string> arguments;
    Fields expected;
  };
  // span window word unix tee lines case binary strip first doc and
  const Case cases[] = {
      {{"-a"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{"-aw5"}, {5, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{"-AW"}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{"-5", "-9"}, {9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-d"}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {{"-p"}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-0"}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-bcfhltu"}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {{"-aa", "-a"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{"-3w12"}, {12, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    // Fresh for each case but shared by all its arguments, which is how "-5" followed by "-9"
    // comes to show that the last span wins.
    SearchSettings settings;
    for (const std::string& argument : c.arguments) {
      ASSERT_TRUE(read_option(argument, settings));
    }
    const Fields got = fields_of(settings);
    const Fields& want = c.expected;
    // Compared field by field so that a failure names the option that went wrong.
    EXPECT_EQ(got.span, want.span);
    EXPECT_EQ(got.window_search, want.window_search);
    EXPECT_EQ(got.word_only, want.word_only);
    EXPECT_EQ(got.unix_style, want.unix_style);
    EXPECT_EQ(got.tee, want.tee);
    EXPECT_EQ(got.line_numbers, want.line_numbers);
    EXPECT_EQ(got.case_sensitive, want.case_sensitive);
    EXPECT_EQ(got.binary_too, want.binary_too);
    EXPECT_EQ(got.strip, want.strip);
    EXPECT_EQ(got.first_find, want.first_find);
    EXPECT_EQ(got.whole_document, want.whole_document);
    EXPECT_EQ(got.and_all, want.and_all);
  }
}

// The fifteen letters here and the eleven that set_letter knows make up the alphabet, so a new
// option letter has to leave this list. "-a-" and "-a?" check that a valid first letter does not
// excuse what follows.
TEST(Settings, UnknownCharactersAreRejected) {
  for (const char* argument :
       {"-x", "-a-", "-e", "-g", "-i", "-j", "-k", "-m", "-n", "-o", "-q", "-r",
        "-s", "-v", "-y", "-z", "-a?", "-\xE9"}) {
    SCOPED_TRACE(argument);
    SearchSettings settings;
    EXPECT_FALSE(read_option(argument, settings));
  }
}

// The twenty nines exceed even 64 bits; read_option holds them at 9999 and limit_span cuts that to
// 15. 15 itself and 2 must come through untouched.
TEST(Settings, SpanIsCutToFifteenHoweverLarge) {
  struct Case {
    const char* argument;
    int span;
  };
  const Case cases[] = {{"-15", 15},
                        {"-16", 15},
                        {"-40", 15},
                        {"-999999", 15},
                        {"-99999999999999999999", 15},
                        {"-2", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    SearchSettings settings;
    ASSERT_TRUE(read_option(c.argument, settings));
    // read_option leaves 16 and 40 as they were written; the cut to 15 happens only here.
    limit_span(settings);
    EXPECT_EQ(settings.span, c.span);
  }
}

TEST(Settings, UsageTextHasItsNineteenLines) {
  const std::string text(usage_text());
  // Every line is led by a line break, the first included; none ends it.
  ASSERT_EQ(text.substr(0, 2), "\r\n");
  std::vector<std::string> lines;
  // Starts behind the leading line break, which would otherwise yield an empty first line and
  // shift every index below.
  std::size_t at = 2;
  for (;;) {
    const std::size_t next = text.find("\r\n", at);
    // For the last line `next` is npos, so the length is far too large and substr stops at the end
    // of the text. The line is stored before the loop is left, or the closing tabs would be lost.
    lines.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 2;
  }
  // Must stop the test on failure, as the checks below index up to lines[18].
  ASSERT_EQ(lines.size(), 19U);
  EXPECT_EQ(lines[0], " KWSCAN v. 4, a quick find");
  EXPECT_EQ(lines[1],
            "  Usage:  kws  [-options] string  [string].... filename ");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[10],
            "\t     c - case sensitive search.         u - Unix (grep) style "
            "output.");
  EXPECT_EQ(lines[13], "\t  AND searches using \"windows\":");
  EXPECT_EQ(lines[18], "\t\t\t\t");
  // The split looks for CR LF only and would pass over a lone LF. This checks that the first LF
  // behind the leading break directly follows the first CR there.
  EXPECT_EQ(text.find('\n', 2) - 1, text.find('\r', 2));
}

}  // namespace
}  // namespace kws
