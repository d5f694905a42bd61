// The two ends of the browser: their last pictures, cursor and exit code.
#include "end_screens.h"

#include <gtest/gtest.h>

#include "frame.h"
#include "golden.h"
#include "keyword_pages.h"
#include "memory_console.h"
#include "menus.h"

namespace helpview {
namespace {

using testing::MemoryConsole;
using testing::ProgramEnded;

TEST(ClosingScreen, ReplacesTheMenuWithTheBannerAndItsThanks) {
  MemoryConsole console;
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  draw_menu(console, *find_menu(Screen::main_1));
  console.clear_calls();
  EXPECT_THROW(show_closing_screen(console), ProgramEnded);
  EXPECT_EQ(console.exit_code(), 0);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "closing"));
  const std::vector<std::string>& calls = console.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), "clear_window");
  const std::vector<std::string> last(calls.end() - 4, calls.end());
  const std::vector<std::string> expected = {
      "move_cursor(1,24)", "clear_to_line_end", "end_program(0)"};
  EXPECT_EQ(std::vector<std::string>(last.begin() + 1, last.end()), expected);
  EXPECT_EQ(last[0], "write_text(T H A N K   Y O U   F O R   U S I N G)");
}

TEST(ExitToDos, KeepsThePageAndLeavesOnlyTheReminderBelowIt) {
  MemoryConsole console;
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  draw_keyword_page(console, *find_keyword_page(Screen::pro_1_2));
  console.clear_calls();
  EXPECT_THROW(exit_to_dos(console), ProgramEnded);
  EXPECT_EQ(console.exit_code(), 0);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "exit_to_dos"));
  const std::vector<std::string> expected = {
      "set_window(1,21,80,25)",
      "clear_window",
      "set_window(1,1,80,25)",
      "move_cursor(5,22)",
      "write_text(Enter GSQ then up to five keywords at the DOS prompt: )",
      "move_cursor(1,24)",
      "end_program(0)"};
  EXPECT_EQ(console.calls(), expected);
}

}  // namespace
}  // namespace helpview
