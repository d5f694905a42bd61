// compile_search: the tables the compile sequence gives, the first term that
// does not fit, and the block routine chosen once.
#include "compiled_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint.h"
#include "plan_fitting.h"
#include "skip_plan.h"
#include "testing/unit_helpers.h"

namespace kws {
namespace {

SearchSettings with_options(const std::string& letters) {
  SearchSettings settings = testing::settings_with(letters);
  limit_span(settings);
  return settings;
}

// The sequence each caller used to spell out, step by step.
Tables compiled_step_by_step(const SearchSettings& settings,
                             const std::vector<std::string_view>& terms) {
  Tables tables;
  if (settings.word_only) fill_word_chars(settings, tables);
  for (const std::string_view term : terms) {
    EXPECT_EQ(add_term(settings, tables, term), TermResult::ok);
  }
  mark_nul(tables);
  compute_all_mask(tables);
  mark_line_ends(tables);
  return tables;
}

TEST(CompileSearch, GivesTheTablesOfTheCompileSequence) {
  struct Case {
    std::string options;
    std::vector<std::string_view> terms;
  };
  const Case cases[] = {
      {"", {"dolphins", "sw"}},      {"w", {"cat", "dog/bird"}},
      {"hw", {"\xE9t\xE9", "x"}},    {"c", {"ABC", ".bc", "a//b"}},
      {"a", {"\"-x\"", "/y", "z/"}}, {"5", {"ny/jets", "giants"}},
      {"", {"a\rb", "\nx"}},  // line ends in a string stay line ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " " + std::string(c.terms.front()));
    const SearchSettings settings = with_options(c.options);
    const CompiledSearch search = compile_search(settings, c.terms);
    const Tables expected = compiled_step_by_step(settings, c.terms);
    const Tables& tables = search.tables();
    EXPECT_EQ(search.result(), TermResult::ok);
    EXPECT_EQ(tables.patterns.pattern_text, expected.patterns.pattern_text);
    EXPECT_EQ(tables.patterns.pattern_count, expected.patterns.pattern_count);
    EXPECT_EQ(tables.patterns.group_mask, expected.patterns.group_mask);
    EXPECT_EQ(tables.patterns.all_mask, expected.patterns.all_mask);
    EXPECT_EQ(tables.first_char_class, expected.first_char_class);
    EXPECT_EQ(tables.word_char, expected.word_char);
    EXPECT_EQ(tables.pattern_length, expected.pattern_length);
    EXPECT_EQ(tables.active_slots, expected.active_slots);
    EXPECT_EQ(tables.first_char_class['\r'], line_end_byte);
    EXPECT_EQ(tables.first_char_class['\n'], line_end_byte);
    EXPECT_EQ(tables.first_char_class[0], nul_byte);
  }
}

TEST(CompileSearch, StopsAtTheFirstTermThatDoesNotFit) {
  struct Case {
    std::vector<std::string_view> terms;
    TermResult result;
    std::int16_t strings;  // compiled before the term that did not fit
  };
  const std::string too_long(32, 'x');
  const Case cases[] = {
      {{"a/b/c/d/e/f/g/h", "i/j/k/l/m/n/o/p", "q", "r"},
       TermResult::too_many_strings,
       16},
      {{"ab", too_long, "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q"},
       TermResult::string_too_long,
       1},
      {{"ab", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", too_long},
       TermResult::too_many_strings,
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    const SearchSettings settings;
    const CompiledSearch search =
        compile_search(settings, c.terms, ScanRoutine::best);
    EXPECT_EQ(search.result(), c.result);
    EXPECT_EQ(search.tables().patterns.pattern_count, c.strings);
    EXPECT_FALSE(search.plan().skips());
  }
}

TEST(CompileSearch, ChoosesTheBlockRoutineOnce) {
  const bool avx2 = routine_available(ScanRoutine::avx2);
  const bool sse2 = routine_available(ScanRoutine::sse2);
  const ScanRoutine best = avx2   ? ScanRoutine::avx2
                           : sse2 ? ScanRoutine::sse2
                                  : ScanRoutine::portable;
  // Nine stop bytes besides CR and LF (NUL and eight letters, upper and
  // lower case sharing a test) are more than the SSE2 routine holds.
  const std::vector<std::string_view> few = {"ab", "cd"};
  const std::vector<std::string_view> many = {"a", "b", "c", "d",
                                              "e", "f", "g", "h"};
  struct Case {
    ScanRoutine wanted;
    const std::vector<std::string_view>* terms;
    ScanRoutine chosen;
  };
  const Case cases[] = {
      {ScanRoutine::reference, &few, ScanRoutine::reference},
      {ScanRoutine::portable, &few, ScanRoutine::portable},
      {ScanRoutine::sse2, &few,
       sse2 ? ScanRoutine::sse2 : ScanRoutine::portable},
      {ScanRoutine::sse2, &many, ScanRoutine::portable},
      {ScanRoutine::avx2, &many,
       avx2 ? ScanRoutine::avx2 : ScanRoutine::portable},
      {ScanRoutine::best, &few, best},
      {ScanRoutine::best, &many, avx2 ? best : ScanRoutine::portable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.wanted));
    const SearchSettings settings;
    const CompiledSearch search = compile_search(settings, *c.terms, c.wanted);
    EXPECT_EQ(search.plan().routine(), c.chosen);
    EXPECT_EQ(search.plan().skips(), c.chosen != ScanRoutine::reference);
  }
}

TEST(CompileSearch, AnAndOfLinesLooksForItsRarestTerm) {
  struct Case {
    const char* name;
    std::string options;
    std::vector<std::string_view> terms;
    std::uint16_t rare_group;  // 0: no rare plan
  };
  const Case cases[] = {
      {"the longest, rarest letters", "a", {"sw", "dolphins", "ne"}, 0b010},
      {"alternatives count together", "a", {"x/y/z/w", "quiz"}, 0b10000},
      {"a term with a blank is passed over", "a", {"a b c d", "e"}, 0b10},
      {"a term with a period is passed over", "a", {"q.zx", "e"}, 0b10},
      {"none usable", "a", {"a b", "c.d"}, 0},
      {"one term alone", "a", {"dolphins"}, 0},
      {"an empty alternative ends the strings read",
       "a",
       {"/x", "dolphins"},
       0},
      {"not for option w", "aw", {"sw", "dolphins"}, 0},
      {"not for option h", "ah", {"sw", "dolphins"}, 0},
      {"not for windows", "3", {"sw", "dolphins"}, 0},
      {"not for documents", "d", {"sw", "dolphins"}, 0},
      {"not without option a", "", {"sw", "dolphins"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings = with_options(c.options);
    const CompiledSearch search = compile_search(settings, c.terms);
    EXPECT_EQ(search.rare_group(), c.rare_group);
    EXPECT_EQ(search.rare_plan() != nullptr, c.rare_group != 0);
    const CompiledSearch reference =
        compile_search(settings, c.terms, ScanRoutine::reference);
    EXPECT_EQ(reference.rare_plan(), nullptr);
  }
}

// The fast scanner takes the string the main plan's filter matched in full
// at a stop as the first string that fits there, with no look at the
// others: so that filter must stop for every string the tables hold, in
// every mode, with the probes chosen for any data. (A rare plan's filter
// stops for the strings of its term alone.)
TEST(CompileSearch, TheMainPlanStopsForEveryString) {
  const std::vector<std::vector<std::string_view>> term_sets = {
      {"dolphins"},
      {"1972", "dolphins", "sw", "ne", "coach"},
      {"sw/ne/nw/se", "x"},
      {"ab", "abc", "abd", "b"},  // strings sharing their first byte
      {".ab", "a.b", "ab."},      // wildcards, a leading one too
      {"a b", "c", "copyright notice"},
      {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
      {"\xE9t\xE9", "\xC9T\xC9", "z"},
      {"aa/bb/cc/dd/ee/ff/gg/hh", "ii/jj/kk/ll/mm/nn/oo/pp"},
  };
  const char* const options[] = {"",   "w",  "u",  "a", "d", "5", "aw",
                                 "au", "5w", "du", "c", "h", "15"};
  const ByteFrequencies digits = [] {
    ByteFrequencies frequencies{};
    for (int byte = '0'; byte <= '9'; ++byte) {
      frequencies[static_cast<std::size_t>(byte)] = 1000;
    }
    frequencies[' '] = 100;
    return frequencies;
  }();
  for (const char* const letters : options) {
    for (const std::vector<std::string_view>& terms : term_sets) {
      SCOPED_TRACE(std::string(letters) + " " + std::string(terms.front()));
      const SearchSettings settings = with_options(letters);
      const CompiledSearch search = compile_search(settings, terms);
      ASSERT_EQ(search.result(), TermResult::ok);
      const Tables& tables = search.tables();
      const auto every =
          static_cast<std::uint16_t>((1U << tables.active_slots) - 1U);
      ASSERT_NE(every, 0);
      EXPECT_EQ(search.plan().stop_slots(), every);
      const PlanFitting fitting(search);
      EXPECT_EQ(fitting.plan().stop_slots(), every);
      SkipPlan refitted(search.plan(), text_frequencies());
      refitted.refit(digits);
      EXPECT_EQ(refitted.stop_slots(), every);
      EXPECT_EQ(SkipPlan(search.plan(), digits).stop_slots(), every);
    }
  }
}

}  // namespace
}  // namespace kws
