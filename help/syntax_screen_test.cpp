// The syntax screen compared with its golden screen, and its one way out.
#include "syntax_screen.h"

#include <gtest/gtest.h>

#include "frame.h"
#include "golden.h"
#include "memory_console.h"

namespace helpview {
namespace {

using testing::framed_console;
using testing::MemoryConsole;

// Runs show_syntax_screen on a framed console that is fed a single key, then checks the returned
// step, the picture and the recorded calls. The frame comes from the helper because the function
// clears and fills the content but draws no frame.
TEST(SyntaxScreen, MatchesItsGoldenScreenAtTheKeyRead) {
  MemoryConsole console = framed_console({KEY_ESC});
  EXPECT_EQ(show_syntax_screen(console), go(Screen::main_1));
  ASSERT_EQ(console.pictures().size(), 1u);
  EXPECT_TRUE(testing::matches_golden(console.pictures()[0], "main_1_1"));
}

// These keys have no edge from main_1_1, so the fallback returns the same screen, even for F10,
// which leaves the keyword pages.
TEST(SyntaxScreen, OnlyEscLeadsAwayEveryOtherKeyRedraws) {
  const std::uint8_t keys[] = {KEY_F10, KEY_F1, KEY_PGDN, KEY_PGUP, 13,
                               'q',     3,      0,        255};
  for (const std::uint8_t key : keys) {
    SCOPED_TRACE(static_cast<int>(key));
    MemoryConsole console = framed_console({key});
    EXPECT_EQ(show_syntax_screen(console), go(Screen::main_1_1));
  }
}

TEST(SyntaxScreen, ClearsFirstAndWritesTheRightRowsAsOneLineEach) {
  MemoryConsole console = framed_console({KEY_ESC});
  show_syntax_screen(console);
  const std::vector<std::string>& calls = console.calls();
  ASSERT_GE(calls.size(), 8u);
  // Clearing takes calls 0 to 4, so the label's cursor move is call 5.
  EXPECT_EQ(calls[0], "set_window(6,4,74,19)");
  EXPECT_EQ(calls[5], "move_cursor(1,1)");
  EXPECT_EQ(calls[6], "write_text(main_1_1   )");
  std::vector<int> rows;
  for (const std::string& call : calls) {
    if (call.rfind("move_cursor(", 0) == 0) {
      rows.push_back(std::stoi(call.substr(call.find(',') + 1)));
    }
  }
  // Rows 15 to 19 appear once each because a note and its part of the box are one string.
  const std::vector<int> expected = {1,  2,  5,  7,  12, 13,
                                     15, 16, 17, 18, 19, 23};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(calls.back(), "read_key");
}

}  // namespace
}  // namespace helpview
