// The menus drawn over the frame, compared whole with their golden screens,
// and the order in which a menu is drawn.
#include "menus.h"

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

// Draws menus on an in-memory console and checks two records of the work: the picture left on the
// screen and the list of calls that made it. The picture tests compare whole screens with golden
// files, so a wrong blank counts as much as a wrong letter. The order tests search the call list
// for known entries and compare their positions. They call draw_menu for the drawing alone and
// show_menu when the key read matters too.
TEST(Menus, EachMenuMatchesItsGoldenScreenAtTheKeyRead) {
  const Screen menus[] = {Screen::main_1, Screen::pro_1, Screen::pro_2,
                          Screen::col_1};
  const char* labels[] = {"main_1", "pro_1", "pro_2", "col_1"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(labels[i]);
    MemoryConsole console = framed_console({'x'});
    const MenuText* menu = find_menu(menus[i]);
    ASSERT_NE(menu, nullptr);
    // The graph has no row for 'x' on these menus, so the selection is the menu itself.
    EXPECT_EQ(show_menu(console, *menu), go(menus[i])) << "x redraws";
    // Fatal on purpose, because the next line indexes picture 0.
    ASSERT_EQ(console.pictures().size(), 1u);
    EXPECT_TRUE(testing::matches_golden(console.pictures()[0], labels[i]));
  }
}

TEST(Menus, ADrawnMenuCoversWhateverTheLastScreenLeft) {
  // Drawn over a keyword list page and over another menu: the same picture.
  MemoryConsole console = framed_console({});
  console.move_cursor(1, 1);
  // Row 1 is outside both cleared windows, so the label's own trailing blanks must erase this. The
  // pro_1 label covers columns 1 to 8 and leaves the final 'a' in column 9; the main_1 label
  // covers 1 to 11 and removes it.
  console.write_text(" col_1_1a     ");
  console.move_cursor(21, 2);
  console.write_text("       K E Y   W O R D   L I S T        ");
  for (std::uint8_t row = 4; row <= 25; ++row) {
    // The clearing windows span rows 4 to 19 and 21 to 25, so text put on row 20 would stay.
    if (row == 20) continue;
    console.move_cursor(6, row);
    console.write_text("#####################################################");
  }
  draw_menu(console, *find_menu(Screen::pro_1));
  draw_menu(console, *find_menu(Screen::main_1));
  EXPECT_TRUE(testing::matches_golden(console.screen(), "main_1"));
}

// Gives the index of the first equal entry. A missing call is reported without stopping the test,
// and the list size is returned as a position after every real one.
std::size_t position(const std::vector<std::string>& calls,
                     const std::string& call) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == call) return i;
  }
  ADD_FAILURE() << "no call " << call;
  return calls.size();
}

TEST(Menus, DrawsClearingFirstThenLabelTitleBoxesAndPromptLast) {
  MemoryConsole console = framed_console({KEY_F4});
  show_menu(console, *find_menu(Screen::pro_2));
  const std::vector<std::string>& calls = console.calls();
  const std::vector<std::string> clearing = {
      "set_window(6,4,74,19)", "clear_window", "set_window(1,21,80,25)",
      "clear_window", "set_window(1,1,80,25)"};
  // Keeps begin() + 5 inside the list when too few calls were made.
  ASSERT_GE(calls.size(), clearing.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            clearing);
  const std::size_t label = position(calls, "write_text(pro_2   )");
  const std::size_t title =
      position(calls, "write_text(        P R O F E S S I O N A L         )");
  const std::size_t first_box = position(calls, "move_cursor(10,5)");
  const std::size_t last_box = position(calls, "move_cursor(43,19)");
  const std::size_t prompt =
      position(calls, "write_text(Press Function Key for selection...)");
  EXPECT_LT(label, title);
  EXPECT_LT(title, first_box);
  EXPECT_LT(first_box, last_box);
  EXPECT_LT(last_box, prompt);
  EXPECT_EQ(calls.back(), "read_key");
  EXPECT_EQ(prompt, calls.size() - 2) << "nothing between prompt and key";
}

TEST(Menus, TheKeyBoxRowsAreDrawnTopToBottom) {
  MemoryConsole console = framed_console({});
  draw_menu(console, *find_menu(Screen::col_1));
  int last_row = 0;
  for (const std::string& call : console.calls()) {
    if (call.rfind("move_cursor(10,", 0) != 0 &&
        call.rfind("move_cursor(43,", 0) != 0) {
      continue;
    }
    // Both prefixes are 15 characters long, so the rest starts at the row: "move_cursor(10,5)"
    // leaves "5)", which stoi reads as 5.
    const int row = std::stoi(call.substr(15));
    // Equal rows pass, since the columns 10 and 43 can share a row.
    EXPECT_GE(row, last_row) << call;
    last_row = row;
  }
  // Also fails when no call matched, as last_row would still be 0.
  EXPECT_EQ(last_row, 19);
}

}  // namespace
}  // namespace helpview
