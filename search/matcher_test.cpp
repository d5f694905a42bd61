// The comparison rules of the matcher and the plain and all-strings modes.
#include "matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "testing/fakes.h"
#include "testing/scan_tester.h"
#include "testing/unit_helpers.h"

namespace kws {
namespace {

// Pins down matching on three levels: one position of a loaded scan, the mask of a whole text, and
// complete searches whose listing is compared byte for byte. `compile` turns terms into the tables
// that the direct tests pass to the matcher, while the mode tests go through ScanTester with
// command arguments and file content. `plain_mask` is a slow second implementation of the mask
// rules, which the randomized test holds against the real one. Most tests are tables of named
// cases run by one loop, so a new rule usually means a new row.
Tables compile(const SearchSettings& settings,
               const std::vector<std::string>& terms) {
  // The views borrow the characters of `terms`, which the caller keeps alive for the whole call.
  const std::vector<std::string_view> views(terms.begin(), terms.end());
  return compile_search(settings, views).tables();
}

TEST(Matcher, TestPositionAppliesTheComparisonRules) {
  struct Case {
    const char* name;
    std::string options;
    std::vector<std::string> terms;
    std::string data;
    std::size_t position;
    int slot;  // no_hit when nothing matches
  };
  // Folding covers ASCII letters alone: 0xE9 and 0xC9 differ by 0x20, like a lower and an upper
  // letter, yet must not match. Under h, 0xE3 0xE1 0xF4 become 0x63 0x61 0x74, "cat", and a
  // following 0xE1 becomes "a", which ends the word match. A period takes any byte, CR included,
  // but needs a byte within the data. For "/abc" no hit is expected, although "abc" stands after
  // the slash.
  const Case cases[] = {
      {"first string wins", "", {"foo", "foobar"}, "foobar", 0, 0},
      {"later string tried", "", {"fox", "foobar"}, "foobar", 0, 1},
      {"folded upper", "", {"abc"}, "ABC", 0, 0},
      {"folded mixed", "", {"abc"}, "aBc", 0, 0},
      {"case sensitive", "c", {"abc"}, "aBc", 0, no_hit},
      {"case sensitive exact", "c", {"aBc"}, "aBc", 0, 0},
      {"high byte exact", "", {"\xE9"}, "\xC9", 0, no_hit},
      {"period any byte", "", {"a.c"}, "a-c", 0, 0},
      {"period itself", "", {"a.c"}, "a.c", 0, 0},
      {"period matches CR", "", {"ab."}, "ab\r\n", 0, 0},
      {"period needs data", "", {"ab."}, "ab", 0, no_hit},
      {"beyond the data", "", {"abcd"}, "abc", 0, no_hit},
      {"strip high bit", "h", {"cat"}, "\xE3\xE1\xF4", 0, 0},
      {"no strip", "", {"cat"}, "\xE3\xE1\xF4", 0, no_hit},
      {"word", "w", {"cat"}, "cat.", 0, 0},
      {"word at end of data", "w", {"cat"}, "cat", 0, 0},
      {"word followed by letter", "w", {"cat"}, "cats", 0, no_hit},
      {"word followed by underscore", "w", {"cat"}, "cat_x", 0, 0},
      {"word high letter only under h", "w", {"cat"}, "cat\xE1", 0, 0},
      {"word high letter under h", "wh", {"cat"}, "cat\xE1", 0, no_hit},
      {"empty first slot", "", {"/abc"}, "abc", 0, no_hit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings = testing::settings_with(c.options);
    const Tables tables = compile(settings, c.terms);
    // A new scan for each case, because test_position under option h changes the bytes it
    // compares.
    ScanState scan;
    testing::load_first_read(scan, c.data);
    EXPECT_EQ(test_position(settings, tables, scan, c.position), c.slot);
  }
}

// The cleared bits stay cleared even when the match fails, and the comparison goes no further than
// the first difference. Later steps that read the buffer see this mix of stripped and untouched
// bytes.
TEST(Matcher, StrippingKeepsTheClearedBytesInTheData) {
  const SearchSettings settings = testing::settings_with("h");
  const Tables tables = compile(settings, {"cab"});
  ScanState scan;
  testing::load_first_read(scan, "\xE3\xE1\xF4\xE5");  // c a t e, bit 7 set
  EXPECT_EQ(test_position(settings, tables, scan, 0), no_hit);
  // c and a matched, t differed from b: those three lost bit 7, e did not.
  EXPECT_EQ(scan.scan_buffer[0], 'c');
  EXPECT_EQ(scan.scan_buffer[1], 'a');
  EXPECT_EQ(scan.scan_buffer[2], 't');
  EXPECT_EQ(scan.scan_buffer[3], 0xE5);
}

TEST(Matcher, AllStringsMaskFindsEveryPresentString) {
  struct Case {
    const char* name;
    std::string options;
    std::vector<std::string> terms;
    std::string text;
    std::uint16_t mask;
  };
  // A string must begin inside the text but may run past its end on periods: "ab." is found in
  // "xab", ".ab" not in "ab". This differs from test_position, where a period needs a data byte.
  // In the "alternative" case "foo" is absent, yet all three bits are set, since a hit on "baz"
  // contributes the mask of its whole group. In "concat dog" the "n" before "cat" rules that word
  // out, leaving bit 1, value 2.
  const Case cases[] = {
      {"both", "", {"foo", "bar"}, "a foo and a bar", 3},
      {"one", "", {"foo", "bar"}, "only foo", 1},
      {"alternative", "", {"foo/baz", "bar"}, "baz bar", 7},
      {"period past the end", "", {"ab."}, "xab", 1},
      {"period before the start", "", {".ab"}, "ab", 0},
      {"word both sides", "w", {"cat", "dog"}, "concat dog", 2},
      {"word at start", "w", {"cat", "dog"}, "cat dog", 3},
      {"strip in text", "h", {"cat"}, "\xE3\xE1\xF4", 1},
      {"case", "c", {"Cat"}, "cat", 0},
      {"empty text", "", {"a"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings = testing::settings_with(c.options);
    const Tables tables = compile(settings, c.terms);
    EXPECT_EQ(all_strings_mask(settings, tables, c.text), c.mask);
  }
}

// The rules of all_strings_mask written out plainly: every string tried at
// every position, the bytes outside the text taken for line ends.
std::uint16_t plain_mask(const SearchSettings& settings, const Tables& tables,
                         const std::string& text) {
  // Bit 7 has to go before the case is folded: under h, 0xC2 becomes "B" and then "b". In the
  // other order it would stay "B" and miss a folded string.
  const auto compared = [&](unsigned char byte) {
    if (settings.strip_high_bit) byte &= 0x7F;
    if (!settings.case_sensitive && byte >= 'A' && byte <= 'Z') byte += 32;
    return byte;
  };
  // Positions past the text count as no word character, so a word may end with the text. The byte
  // is looked up as it stands, not through `compared`; how bytes with bit 7 set are classed rests
  // on the compiled word_char table.
  const auto word_at = [&](std::size_t i) {
    return i < text.size() &&
           tables.word_char[static_cast<unsigned char>(text[i])] != 0;
  };
  unsigned mask = 0;
  for (int slot = 0; slot < tables.active_slots; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    const std::size_t length = tables.pattern_length[k];
    for (std::size_t p = 0; p < text.size(); ++p) {
      bool found = !(settings.word_only && p > 0 && word_at(p - 1));
      for (std::size_t i = 0; found && i < length; ++i) {
        // The string's byte is used unfolded, which relies on the compiled text being already in
        // the form that `compared` yields.
        const unsigned char s = tables.patterns.pattern_text[k][i];
        // Skipping the period ahead of the bounds check is what lets it match past the end. For
        // "ab." in "xab" at p = 1, "a" and "b" match and the period falls on index 3, beyond the
        // text.
        if (s == '.') continue;
        found = p + i < text.size() &&
                compared(static_cast<unsigned char>(text[p + i])) == s;
      }
      if (found && settings.word_only && word_at(p + length)) found = false;
      if (found) {
        // One occurrence settles the string, so the search moves on to the next slot.
        mask |= tables.patterns.group_mask[k];
        break;
      }
    }
  }
  return static_cast<std::uint16_t>(mask);
}

// The alphabet has no slash, so each drawn term is a single string without alternatives. It does
// hold a period, a blank, both cases and bytes with bit 7 set, to exercise the options together.
TEST(Matcher, AllStringsMaskAgreesWithThePlainRules) {
  // Strings and texts drawn from a few bytes, so that near misses abound.
  const std::string alphabet = "abAB.c \xE1\xC2\x01";
  // The fixed seed makes each run draw the same sequence, so a failing round can be repeated.
  // Adding or reordering draws changes all the cases after them.
  std::uint64_t state = 12345;
  const auto next = [&](std::size_t bound) {
    // The unsigned product wraps modulo 2^64, as this kind of generator needs. Its low bits repeat
    // with short periods, hence the shift that takes the result from the high ones.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % bound);
  };
  // Lengths run from 1 to `most`, so neither a term nor the text is ever empty here.
  const auto draw = [&](std::size_t most) {
    std::string s;
    const std::size_t length = 1 + next(most);
    for (std::size_t i = 0; i < length; ++i)
      s += alphabet[next(alphabet.size())];
    return s;
  };
  const char* options[] = {"", "c", "h", "w", "hw", "cw", "chw"};
  for (int round = 0; round < 3000; ++round) {
    // The bound 7 is the number of entries in `options` and has to change with it.
    const SearchSettings settings = testing::settings_with(options[next(7)]);
    std::vector<std::string> terms;
    const std::size_t count = 1 + next(4);
    for (std::size_t t = 0; t < count; ++t) terms.push_back(draw(3));
    const Tables tables = compile(settings, terms);
    const std::string text = draw(40);
    SCOPED_TRACE(testing::visible(text));
    const std::uint16_t plain = plain_mask(settings, tables, text);
    EXPECT_EQ(all_strings_mask(settings, tables, text), plain);
    // Cut short at the first missing term, it still tells whether all are.
    EXPECT_EQ(
        strings_mask(settings, tables, text, true) == tables.patterns.all_mask,
        plain == tables.patterns.all_mask);
  }
}

TEST(Matcher, PlainAndAllStringsModes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string content;
    std::string listed;  // after the file header
  };
  // Content with a NUL is built with an explicit length, since a plain literal would end there.
  // The literal "a\x01" is split from "b" because the escape would otherwise take the "b" as a
  // further hex digit. In the case with "axe", the line is listed through ".bc", whose period
  // takes the "a".
  const Case cases[] = {
      {"two hits, one report",
       {"o"},
       "foo boo\r\nxyz\r\nzoo\r\n",
       "foo boo\r\nzoo\r\n"},
      {"only candidates count", {".bc"}, "abc .bc\r\n", "abc .bc\r\n"},
      {"period candidate via other string",
       {".bc", "axe"},
       "abc\r\n",
       "abc\r\n"},
      {"and: both needed",
       {"-a", "foo", "bar"},
       "foo\r\nbar foo\r\nbar\r\n",
       "bar foo\r\n"},
      {"and: alternative",
       {"-a", "foo/baz", "bar"},
       "baz bar\r\n",
       "baz bar\r\n"},
      {"first find per file", {"-f", "x"}, "x1\r\nx2\r\n", "x1\r\n"},
      {"word at file start",
       {"-w", "cat"},
       "cat concat (cat)\r\ncats\r\n",
       "cat concat (cat)\r\n"},
      {"word not inside", {"-w", "cat"}, "concat\r\ncats\r\n", ""},
      {"tab becomes a blank", {"b"}, "a\tb\r\n", "a b\r\n"},
      {"NUL passed becomes byte 1",
       {"b"},
       std::string("a\0b\r\n", 5),
       "a\x01"
       "b\r\n"},
      {"NUL ahead cuts the copy", {"a"}, std::string("a\0b\r\n", 5), "a\r\n"},
      {"strip in the listing",
       {"-h", "cat"},
       "\xE3\xE1\xF4\xE9\r\n",
       "cati\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With two terms or more the listing begins with the line naming them.
    std::vector<std::string> terms;
    // Arguments that begin with a dash are options and the rest are terms, so a case here cannot
    // use a term with a leading dash. The heading below asks for the all-strings form just when
    // the first argument is exactly "-a".
    for (const std::string& argument : c.arguments) {
      if (argument.front() != '-') terms.push_back(argument);
    }
    const std::string heading =
        terms.size() < 2
            ? ""
            : testing::searching_for(terms, c.arguments.front() == "-a");
    testing::ScanTester(c.arguments, c.content)
        .expect(heading + "+- Searching> f.txt\r\n" + c.listed);
  }
}

TEST(Matcher, AndLinesAmidOthers) {
  // Each case's lines between lines that hold no string, so that the scan
  // takes whole blocks of lines before and after them.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string content;
    std::string listed;  // after the header lines
  };
  // With "ab" and "abc" both strings begin at the same byte, and test_position reports the first
  // slot alone, so the second has to come from the test of the whole line. The tab case matches "q
  // z" because the line is tested as copied, with the tab already a blank.
  const Case cases[] = {
      {"and: the rare term after another",
       {"-a", "sw", "dolphins"},
       "sw\r\ndolphins\r\nsw x dolphins\r\ndolphins y sw\r\n",
       "sw x dolphins\r\ndolphins y sw\r\n"},
      {"and: every term only by folding",
       {"-a", "DOLPHINS", "sw"},
       "dolphins\r\nSw a DoLpHiNs\r\n",
       "Sw a DoLpHiNs\r\n"},
      {"and: the same letters folded, case kept",
       {"-ac", "Dolphins", "SW"},
       "dolphins SW\r\nSW Dolphins\r\n",
       "SW Dolphins\r\n"},
      {"and: a tab is a blank to the line test",
       {"-a", "sw", "q z"},
       "q z\r\nsw q\tz\r\n",
       "sw q z\r\n"},
      {"and: a leading period is any byte to the line test",
       {"-a", "sw", ".qz"},
       "aqz\r\nsw aqz\r\n",
       "sw aqz\r\n"},
      {"and: a NUL between the terms",
       {"-a", "foo", "bar"},
       std::string("foo\0bar sw\r\nbar\0foo\r\n", 21),
       "foo\x01"
       "bar sw\r\nbar\x01"
       "foo\r\n"},
      {"and: one string found first where another begins",
       {"-a", "ab", "abc"},
       "abc\r\n",
       "abc\r\n"},
      {"and: first find per file",
       {"-af", "sw", "ne"},
       "ne\r\nsw ne 1\r\nsw ne 2\r\n",
       "sw ne 1\r\n"},
  };
  std::string others;
  // Four lines of 42 bytes, 168 in all, on either side. Dashes cannot complete a term, not even
  // ".qz", and the final CR LF makes the case's content start on a fresh line.
  for (int i = 0; i < 4; ++i) others += std::string(40, '-') + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first argument is the options in each of these cases, so the terms start at the second.
    const std::vector<std::string> terms(c.arguments.begin() + 1,
                                         c.arguments.end());
    std::string content = others;
    content += c.content;
    content += others;
    testing::ScanTester(c.arguments, content)
        .expect(testing::searching_for(terms, true) +
                "+- Searching> f.txt\r\n" + c.listed);
  }
}

TEST(Matcher, AndLinesAreCutWhereTheReferenceCutsThem) {
  // Lines past the break threshold: the line is tested as copied for each
  // hit in turn, up to 105 bytes past it, and the listed one is cut there.
  struct Case {
    const char* name;
    std::string content;
    std::string listed;  // after the header lines
  };
  // Offsets decide these cases. In the first, the copy for "sw" at 0 stops at 105, before
  // "dolphins" at 110; the hit at 110 reaches 215 and holds both. In the second, "dolphins" at 50
  // reaches 155, which takes in "sw" at 140, though the listing shows just 79 characters. In the
  // last, the hit at 122 cuts the line at 227, inside the second "dolphins" (223 to 230), so the
  // remainder holds no term and nothing more is listed.
  const Case cases[] = {
      {"the rare term 110 bytes past the first hit",
       "sw" + std::string(108, 'a') + "dolphins" + std::string(120, 'b') +
           "\r\nx sw dolphins\r\n",
       "1:sw" + std::string(77, 'a') + "\r\n2:x sw dolphins\r\n"},
      {"the other term past the rare one's first copy",
       "ne" + std::string(48, 'a') + "dolphins" + std::string(82, 'c') + "sw" +
           std::string(40, 'd') + "\r\n",
       "1:ne" + std::string(48, 'a') + "dolphins" + std::string(21, 'c') +
           "\r\n"},
      {"a break between the terms",
       "sw" + std::string(60, 'a') + " " + std::string(40, 'a') +
           " dolphins x\r\n",
       ""},
      {"the cut 105 bytes past the hit that listed the line",
       "sw" + std::string(120, 'x') + "dolphins" + std::string(90, 'y') +
           "sw dolphins\r\n",
       "1:sw" + std::string(77, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScanTester({"-l", "-a", "sw", "dolphins"}, c.content)
        .expect(testing::searching_for({"sw", "dolphins"}, true) +
                "+- Searching> f.txt\r\n" + c.listed);
  }
}

TEST(Matcher, LongLineIsBrokenPastTheHit) {
  // A line without blanks, its hit at 0: the line is cut 105 bytes past the
  // hit, that byte is lost, and the rest is listed with the line's number.
  const std::string line =
      "x" + std::string(104, 'a') + "#" + std::string(10, 'b') + "x\r\nx\r\n";
  testing::ScanTester({"-l", "x"}, line)
      .expect("+- Searching> f.txt\r\n1:x" + std::string(78, 'a') +
              "\r\n1:bbbbbbbbbbx\r\n2:x\r\n");
}

}  // namespace
}  // namespace kws
