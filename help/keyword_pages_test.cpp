// The seventeen keyword list pages compared whole with their golden screens,
// their key handling and the order in which a page is drawn.
#include "keyword_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"
#include "golden.h"
#include "memory_console.h"

namespace helpview {
namespace {

using testing::framed_console;
using testing::MemoryConsole;

struct PageCase {
  Screen page;
  const char* label;
};

// clang-format off
constexpr PageCase all_pages[] = {
    {Screen::main_1_2, "main_1_2"}, {Screen::main_1_3, "main_1_3"},
    {Screen::pro_1_1, "pro_1_1"},   {Screen::pro_1_2, "pro_1_2"},
    {Screen::pro_1_3, "pro_1_3"},   {Screen::pro_1_4, "pro_1_4"},
    {Screen::pro_1_5, "pro_1_5"},   {Screen::pro_1_6, "pro_1_6"},
    {Screen::pro_1_7, "pro_1_7"},   {Screen::pro_1_8, "pro_1_8"},
    {Screen::pro_2_1, "pro_2_1"},   {Screen::pro_2_2, "pro_2_2"},
    {Screen::pro_2_3, "pro_2_3"},   {Screen::col_1_1a, "col_1_1a"},
    {Screen::col_1_1b, "col_1_1b"}, {Screen::col_1_2, "col_1_2"},
    {Screen::col_1_3, "col_1_3"},
};
// clang-format on

TEST(KeywordPages, EachPageMatchesItsGoldenScreenAtTheKeyRead) {
  for (const PageCase& c : all_pages) {
    SCOPED_TRACE(c.label);
    MemoryConsole console = framed_console({KEY_F1});
    const KeywordPageText* page = find_keyword_page(c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(show_keyword_page(console, *page), go(c.page)) << "F1 redraws";
    ASSERT_EQ(console.pictures().size(), 1u);
    EXPECT_TRUE(testing::matches_golden(console.pictures()[0], c.label));
  }
}

TEST(KeywordPages, APageDrawnOverTheLongestLabelAndAFullBodyLooksTheSame) {
  // col_1_1a has the longest label field and pro_1_6 fills every row.
  MemoryConsole console = framed_console({});
  draw_keyword_page(console, *find_keyword_page(Screen::col_1_1a));
  draw_keyword_page(console, *find_keyword_page(Screen::pro_1_6));
  draw_keyword_page(console, *find_keyword_page(Screen::pro_1_8));
  EXPECT_TRUE(testing::matches_golden(console.screen(), "pro_1_8"));
}

TEST(KeywordPages, KeysOtherThanLinksEscAndF10RedrawThePage) {
  struct Case {
    Screen page;
    std::uint8_t key;
    Next expected;
  };
  const Case cases[] = {
      {Screen::pro_1_1, KEY_PGUP, go(Screen::pro_1_1)},
      {Screen::col_1_1a, KEY_PGUP, go(Screen::col_1_1a)},
      {Screen::pro_2_3, KEY_PGDN, go(Screen::pro_2_3)},
      {Screen::col_1_3, KEY_PGDN, go(Screen::col_1_3)},
      {Screen::main_1_2, KEY_PGUP, go(Screen::main_1_2)},
      {Screen::main_1_3, KEY_PGDN, go(Screen::main_1_3)},
      {Screen::pro_1_4, KEY_F9, go(Screen::pro_1_4)},
      {Screen::pro_1_4, 3, go(Screen::pro_1_4)},    // Ctrl-C
      {Screen::pro_1_4, 200, go(Screen::pro_1_4)},  // Up
      {Screen::pro_1_8, KEY_PGDN, go(Screen::pro_2_1)},
      {Screen::pro_2_1, KEY_PGUP, go(Screen::pro_1_8)},
      {Screen::pro_2_1, KEY_ESC, go(Screen::pro_2)},
      {Screen::pro_1_8, KEY_ESC, go(Screen::pro_1)},
      {Screen::col_1_1b, KEY_ESC, go(Screen::col_1)},
      {Screen::main_1_3, KEY_F10, end_by(Ending::exit_to_dos)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(find_keyword_page(c.page)->label);
    SCOPED_TRACE(static_cast<int>(c.key));
    MemoryConsole console = framed_console({c.key});
    EXPECT_EQ(show_keyword_page(console, *find_keyword_page(c.page)),
              c.expected);
  }
}

std::size_t position(const std::vector<std::string>& calls,
                     std::string_view call) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == call) return i;
  }
  ADD_FAILURE() << "no call " << call;
  return calls.size();
}

TEST(KeywordPages, DrawsClearingLabelTitleSubtitleLinesThenPromptsInOrder) {
  MemoryConsole console = framed_console({});
  draw_keyword_page(console, *find_keyword_page(Screen::col_1_2));
  const std::vector<std::string>& calls = console.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "set_window(6,4,74,19)");
  EXPECT_EQ(calls[1], "clear_window");
  const std::string_view order[] = {
      "set_window(1,1,80,25)",
      "write_text(col_1_2    )",
      "write_text(       K E Y   W O R D   L I S T        )",
      "write_text(Conference Champions)",
      "write_text(--------------------)",
      "write_text(Major Conference Champions)",
      "write_text(Western Athletic Conference)",
      "write_text(Press <PgUp> for previous screen)",
      "write_text(Press <PgDn> for next screen)",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long call
      "write_text(Press <Esc> to return to COLLEGIATE or press <F10> to exit "
      "to DOS)",
  };
  std::size_t last = 0;
  for (const std::string_view call : order) {
    const std::size_t at = position(calls, call);
    EXPECT_GE(at, last) << call;
    last = at;
  }
  EXPECT_EQ(last, calls.size() - 1) << "the Esc prompt is written last";
}

}  // namespace
}  // namespace helpview
