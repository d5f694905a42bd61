// What each console operation does to the picture, its cursor and window.
#include "screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace helpview {
namespace {

// A screen whose every cell holds 'x', so that blanks show what was cleared.
ScreenBuffer filled_screen() {
  ScreenBuffer screen;
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    // Each row needs its own move, because writing 80 characters leaves the cursor past the edge
    // instead of on the next row.
    screen.move_cursor(1, row);
    screen.write_text(std::string(screen_columns, 'x'));
  }
  // The fill ends with the cursor at column 81 of row 25; tests start from the top left instead.
  screen.move_cursor(1, 1);
  return screen;
}

// Cuts one row out of to_text, where a row takes 81 bytes with its newline: row 3 starts at offset
// 162. The newline is left out of the result.
std::string row_text(const ScreenBuffer& screen, std::uint8_t row) {
  return screen.to_text().substr(std::size_t{row - 1u} * (screen_columns + 1u),
                                 screen_columns);
}

TEST(ScreenBuffer, StartsBlankWithWholeWindowAndCursorTopLeft) {
  const ScreenBuffer screen;
  EXPECT_EQ(screen.to_text().size(), 25u * 81u);
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    EXPECT_EQ(row_text(screen, row), std::string(80, ' '));
  }
  EXPECT_EQ(screen.window(), (Window{1, 1, 80, 25}));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(ScreenBuffer, ClearingThePromptAreaLeavesTheRowsAbove) {
  ScreenBuffer screen = filled_screen();
  screen.set_window(1, 21, 80, 25);
  screen.clear_window();
  for (std::uint8_t row = 1; row <= 20; ++row) {
    EXPECT_EQ(row_text(screen, row), std::string(80, 'x')) << "row " << +row;
  }
  for (std::uint8_t row = 21; row <= 25; ++row) {
    EXPECT_EQ(row_text(screen, row), std::string(80, ' ')) << "row " << +row;
  }
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 21);
}

TEST(ScreenBuffer, ClearWindowTouchesOnlyTheWindow) {
  ScreenBuffer screen = filled_screen();
  screen.set_window(3, 2, 6, 3);
  // Moves the cursor to screen (4,3), away from the window's corner, so that the checks at the end
  // show clear_window bringing it back to (3,2).
  screen.move_cursor(2, 2);
  screen.clear_window();
  EXPECT_EQ(row_text(screen, 1), std::string(80, 'x'));
  EXPECT_EQ(row_text(screen, 2), "xx    " + std::string(74, 'x'));
  EXPECT_EQ(row_text(screen, 3), "xx    " + std::string(74, 'x'));
  EXPECT_EQ(row_text(screen, 4), std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_column(), 3);
  EXPECT_EQ(screen.cursor_row(), 2);
}

TEST(ScreenBuffer, CursorPositionsAreWindowRelative) {
  ScreenBuffer screen;
  screen.set_window(10, 5, 20, 8);
  EXPECT_EQ(screen.cursor_column(), 10);
  EXPECT_EQ(screen.cursor_row(), 5);
  // Column 10 + 2 - 1 = 11 and row 5 + 3 - 1 = 7; the write then advances the column to 12.
  screen.move_cursor(2, 3);
  screen.write_char('A');
  EXPECT_EQ(screen.cell(11, 7), 'A');
  EXPECT_EQ(screen.cursor_column(), 12);
  EXPECT_EQ(screen.cursor_row(), 7);
}

TEST(ScreenBuffer, PositionsOutsideTheWindowAreIgnored) {
  struct Case {
    std::uint8_t column, row;
  };
  // The window is 11 columns by 4 rows, so 12 and 5 are the first values beyond it. Zero lies
  // before the 1-based range, and 255 would show a sum that wrapped in eight bits.
  const Case cases[] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    ScreenBuffer screen;
    screen.set_window(10, 5, 20, 8);
    // Sets a known position, screen (12,6), which the ignored move must leave alone.
    screen.move_cursor(3, 2);
    screen.move_cursor(c.column, c.row);
    EXPECT_EQ(screen.cursor_column(), 12);
    EXPECT_EQ(screen.cursor_row(), 6);
  }
}

TEST(ScreenBuffer, WritingAdvancesAndEmptyTextChangesNothing) {
  ScreenBuffer screen;
  screen.move_cursor(5, 3);
  screen.write_text("abc");
  screen.write_char(0xC4);
  // Column 5 is index 4 of the row. The fifth character is the blank after the text, showing that
  // nothing more was written.
  EXPECT_EQ(row_text(screen, 3).substr(4, 5), std::string("abc\xC4 "));
  EXPECT_EQ(screen.cursor_column(), 9);
  const ScreenBuffer before = screen;
  screen.write_text("");
  // Compares cells, cursor and window together, so a change in any of them fails.
  EXPECT_EQ(screen, before);
}

TEST(ScreenBuffer, WritesStopAtTheWindowsRightEdge) {
  ScreenBuffer screen;
  screen.move_cursor(79, 1);
  screen.write_text("abc");
  EXPECT_EQ(screen.cell(79, 1), 'a');
  EXPECT_EQ(screen.cell(80, 1), 'b');
  EXPECT_EQ(row_text(screen, 2), std::string(80, ' '));
  // One past the edge: 'a' and 'b' fill columns 79 and 80, and 'c' is dropped without moving the
  // cursor further.
  EXPECT_EQ(screen.cursor_column(), 81);
  EXPECT_EQ(screen.cursor_row(), 1);

  // Repeats the check at the bottom right cell, where a scrolling console would shift the picture
  // up. Row 24 staying blank shows that 'y' was not moved there.
  screen.set_window(1, 25, 80, 25);
  screen.move_cursor(80, 1);
  screen.write_text("yz");
  EXPECT_EQ(screen.cell(80, 25), 'y');
  EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
}

TEST(ScreenBuffer, ClearToLineEndStopsAtTheWindowEdge) {
  ScreenBuffer screen = filled_screen();
  screen.set_window(10, 5, 20, 8);
  screen.move_cursor(3, 2);
  screen.clear_to_line_end();
  // The cursor is at screen column 12 and the window ends at 20, so 9 cells are blanked, with 11
  // kept before them and 60 after.
  EXPECT_EQ(row_text(screen, 6),
            std::string(11, 'x') + std::string(9, ' ') + std::string(60, 'x'));
  EXPECT_EQ(row_text(screen, 5), std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_column(), 12);
  EXPECT_EQ(screen.cursor_row(), 6);
}

TEST(ScreenBuffer, RectanglesThatDoNotFitAreIgnored) {
  struct Case {
    std::uint8_t left, top, right, bottom;
  };
  // Each case breaks one condition: a zero left or top, a right or bottom one past the screen,
  // then left after right and top after bottom.
  const Case cases[] = {
      {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
      {1, 1, 80, 26}, {5, 1, 4, 25},  {1, 9, 80, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                 std::to_string(c.right) + "," + std::to_string(c.bottom));
    ScreenBuffer screen;
    screen.set_window(2, 2, 9, 9);
    screen.move_cursor(3, 3);
    screen.set_window(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(screen.window(), (Window{2, 2, 9, 9}));
    // Column 2 + 3 - 1 = 4. It shows that a refused rectangle does not reset the cursor either, as
    // an accepted one would.
    EXPECT_EQ(screen.cursor_column(), 4);
  }
}

}  // namespace
}  // namespace helpview
