// The box drawer, the frame of the help screens and clear_content.
#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "memory_console.h"

namespace helpview {
namespace {

using testing::MemoryConsole;

// Letters instead of line graphics, so that each drawn character shows.
constexpr BoxChars letter_box{'t', 'l', 'b', 'r', '1', '2', '3', '4'};

void fill_screen(Console& console) {
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    console.move_cursor(1, row);
    console.write_text(std::string(screen_columns, 'x'));
  }
  console.move_cursor(1, 1);
}

std::string cells(const ScreenBuffer& screen, int first_column, int last_column,
                  int row) {
  std::string text;
  for (int column = first_column; column <= last_column; ++column) {
    text += static_cast<char>(screen.cell(static_cast<std::uint8_t>(column),
                                          static_cast<std::uint8_t>(row)));
  }
  return text;
}

TEST(DrawMainFrame, DrawsExactlyTheFrameOverAnyPicture) {
  MemoryConsole console;
  fill_screen(console);
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "frame"));
  EXPECT_EQ(console.screen().window(), (Window{1, 1, 80, 25}));
  EXPECT_EQ(box_chars.top_left, double_line_box.top_left);
  EXPECT_EQ(box_chars.bottom_right, double_line_box.bottom_right);
  EXPECT_EQ(box_chars.left, double_line_box.left);
}

TEST(DrawMainFrame, ClearsFirstAndWipesTheTitleFieldLast) {
  MemoryConsole console;
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  const std::vector<std::string>& calls = console.calls();
  ASSERT_GT(calls.size(), 9u);
  EXPECT_EQ(calls.front(), "clear_window");
  // The single-line frame comes first: its top-left corner is the first
  // character written.
  EXPECT_EQ(calls[1], "move_cursor(5,2)");
  EXPECT_EQ(calls[2], "write_char(218)");
  const std::vector<std::string> ending(calls.end() - 7, calls.end());
  EXPECT_EQ(ending,
            (std::vector<std::string>{"move_cursor(20,2)", "write_char(182)",
                                      "move_cursor(61,2)", "write_char(199)",
                                      "set_window(21,2,60,2)", "clear_window",
                                      "set_window(1,1,80,25)"}));
}

TEST(DrawBox, DrawsCornersThenEdgesThenSidesRowByRow) {
  MemoryConsole console;
  draw_box(console, letter_box, 2, 3, 4, 6);
  EXPECT_EQ(console.calls(),
            (std::vector<std::string>{
                "move_cursor(3,2)", "write_char(49)", "move_cursor(6,2)",
                "write_char(50)", "move_cursor(3,4)", "write_char(51)",
                "move_cursor(6,4)", "write_char(52)", "move_cursor(4,2)",
                "write_char(116)", "write_char(116)", "move_cursor(4,4)",
                "write_char(98)", "write_char(98)", "move_cursor(3,3)",
                "write_char(108)", "move_cursor(6,3)", "write_char(114)"}));
}

TEST(DrawBox, DegenerateRectangles) {
  struct Case {
    std::string_view name;
    std::int16_t top, left, bottom, right;
    std::vector<std::string> rows;  // columns 1 to 8 of rows 1 to 5
  };
  // clang-format off
  const Case cases[] = {
      {"ordinary", 2, 2, 5, 6,
       {"        ", " 1ttt2  ", " l   r  ", " l   r  ", " 3bbb4  "}},
      {"right = left + 1: no horizontal edge", 1, 3, 4, 4,
       {"  12    ", "  lr    ", "  lr    ", "  34    ", "        "}},
      {"bottom = top + 1: no sides", 2, 1, 3, 5,
       {"        ", "1ttt2   ", "3bbb4   ", "        ", "        "}},
      {"top = bottom: the bottom corners and edge win", 3, 2, 3, 7,
       {"        ", "        ", " 3bbbb4 ", "        ", "        "}},
      {"left = right: the corners only", 1, 4, 3, 4,
       {"   2    ", "   r    ", "   4    ", "        ", "        "}},
      {"a single cell", 2, 2, 2, 2,
       {"        ", " 4      ", "        ", "        ", "        "}},
      {"only the low 8 bits are positions", 258, 259, 260, 262,
       {"        ", "  1tt2  ", "  l  r  ", "  3bb4  ", "        "}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    MemoryConsole console;
    draw_box(console, letter_box, c.top, c.left, c.bottom, c.right);
    for (int row = 1; row <= 5; ++row) {
      EXPECT_EQ(cells(console.screen(), 1, 8, row),
                c.rows[static_cast<std::size_t>(row - 1)])
          << "row " << row;
    }
  }
}

TEST(ClearContent, BlanksBodyAndPromptsButKeepsFrameLabelAndColumn75) {
  MemoryConsole console;
  fill_screen(console);
  console.move_cursor(30, 10);
  console.clear_calls();
  clear_content(console);
  EXPECT_EQ(console.calls(),
            (std::vector<std::string>{"set_window(6,4,74,19)", "clear_window",
                                      "set_window(1,21,80,25)", "clear_window",
                                      "set_window(1,1,80,25)"}));
  const ScreenBuffer& screen = console.screen();
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(cells(screen, 1, 80, row), std::string(80, 'x')) << row;
  }
  for (int row = 4; row <= 19; ++row) {
    EXPECT_EQ(cells(screen, 1, 80, row),
              std::string(5, 'x') + std::string(69, ' ') + std::string(6, 'x'))
        << row;
  }
  EXPECT_EQ(cells(screen, 1, 80, 20), std::string(80, 'x'));
  for (int row = 21; row <= 25; ++row) {
    EXPECT_EQ(cells(screen, 1, 80, row), std::string(80, ' ')) << row;
  }
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.window(), (Window{1, 1, 80, 25}));
}

TEST(ClearContent, KeepsTheFrameAndTextLandsAtTopLeft) {
  MemoryConsole console;
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  console.move_cursor(10, 10);
  console.write_text("body");
  console.move_cursor(1, 22);
  console.write_text("prompt");
  clear_content(console);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "frame"));
  console.write_text("pro_1");
  EXPECT_EQ(console.screen().cell(1, 1), 'p');
  EXPECT_EQ(console.screen().cell(5, 1), '1');
}

}  // namespace
}  // namespace helpview
