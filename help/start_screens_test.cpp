// The welcome banner and the introduction compared with their golden
// screens, and the rules of the banner's block letters.
#include "start_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame.h"
#include "golden.h"
#include "memory_console.h"

namespace helpview {
namespace {

using testing::MemoryConsole;

// Draws the welcome banner into a memory console and checks it in two ways: against a golden
// screen, and by rules read from the cells and the recorded calls. The rules split the work: one
// test covers the band and its margins, another the blocks and shadows row by row, and a third the
// letters column by column. They show what is broken when the golden comparison only says that
// something differs. Each test draws on its own console.
constexpr std::uint8_t dark_shade = 0xB2;
constexpr std::uint8_t light_shade = 0xB1;
constexpr std::uint8_t full_block = 0xDB;

TEST(WelcomeBanner, MatchesItsGoldenScreen) {
  MemoryConsole console;
  draw_welcome_banner(console);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "banner"));
}

TEST(WelcomeBanner, WritesItsLinesTopToBottomAndClearsNothing) {
  MemoryConsole console;
  draw_welcome_banner(console);
  // Starting at 0 lets row 1 pass, and the strict comparison below also rejects a second cursor
  // move to the same row.
  int last_row = 0;
  for (const std::string& call : console.calls()) {
    EXPECT_NE(call, "clear_window");
    EXPECT_NE(call, "read_key");
    if (call.rfind("move_cursor(", 0) != 0) continue;
    // For a call such as move_cursor(2,6) the text after the comma is "6)", and stoi stops at the
    // bracket and gives 6.
    const int row = std::stoi(call.substr(call.find(',') + 1));
    EXPECT_GT(row, last_row) << call;
    last_row = row;
  }
  EXPECT_EQ(last_row, 24);
}

// The lettering region, columns 4 to 77 of rows 9 to 15.
constexpr std::uint8_t letters_left = 4;
// Lettering index 0 lands in column 4, so 74 characters fill the region up to column 77.
constexpr std::uint8_t letters_right = 77;
constexpr std::uint8_t letters_top = 9;
constexpr std::uint8_t letters_bottom = 15;

TEST(WelcomeBanner, TheShadedBandFramesTheLetteringWithBlankMargins) {
  MemoryConsole console;
  draw_welcome_banner(console);
  const ScreenBuffer& screen = console.screen();
  for (std::uint8_t row = 6; row <= 18; ++row) {
    SCOPED_TRACE(row);
    // The solid test comes first below, so the border columns must be shaded on the blank rows
    // too. Cells inside the lettering region match neither branch and are left to the next test.
    const bool solid = row <= 7 || row >= 17;
    const bool blank_row = row == 8 || row == 16;
    for (std::uint8_t column = 2; column <= 79; ++column) {
      SCOPED_TRACE(column);
      const std::uint8_t cell = screen.cell(column, row);
      if (solid || column == 2 || column == 79) {
        EXPECT_EQ(cell, dark_shade);
      } else if (blank_row || column == 3 || column == 78) {
        EXPECT_EQ(cell, ' ');
      }
    }
  }
}

TEST(WelcomeBanner, EveryRunOfBlocksHasOneShadowAndNothingElseIsShaded) {
  MemoryConsole console;
  draw_welcome_banner(console);
  const ScreenBuffer& screen = console.screen();
  for (std::uint8_t row = 1; row <= 25; ++row) {
    const bool lettering = row >= letters_top && row <= letters_bottom;
    // Counts the full blocks directly to the left of the current cell, and starts again on each
    // row.
    int run = 0;
    for (std::uint8_t column = 1; column <= 80; ++column) {
      SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
      const std::uint8_t cell = screen.cell(column, row);
      const bool inside =
          lettering && column >= letters_left && column <= letters_right;
      if (!inside) {
        // Column 78 is the first cell past the lettering, so a bar that reaches column 77 without
        // its shadow is caught here.
        EXPECT_EQ(run, 0) << "blocks end in a shadow";
        run = 0;
        EXPECT_NE(cell, full_block);
        EXPECT_NE(cell, light_shade);
        continue;
      }
      EXPECT_TRUE(cell == ' ' || cell == full_block || cell == light_shade);
      if (cell == full_block) {
        ++run;
        EXPECT_LE(run, 7) << "bars are at most seven blocks";
        continue;
      }
      if (cell == light_shade) {
        EXPECT_GT(run, 0) << "a shadow follows blocks";
      }
      if (run > 0) {
        EXPECT_EQ(cell, light_shade) << "blocks end in a shadow";
      }
      // Resetting after the shadow limits it to one cell: in "##::" the first shadow sees a run of
      // 2, the second a run of 0 and fails.
      run = 0;
    }
  }
}

TEST(WelcomeBanner, SpellsEightLettersAtMostEightCellsWideOneOrTwoApart) {
  MemoryConsole console;
  draw_welcome_banner(console);
  const ScreenBuffer& screen = console.screen();
  // A column separates letters only when all seven lettering rows are blank there. Shadows count
  // as part of a letter, so they add to its width.
  auto column_blank = [&](std::uint8_t column) {
    for (std::uint8_t row = letters_top; row <= letters_bottom; ++row) {
      if (screen.cell(column, row) != ' ') return false;
    }
    return true;
  };
  struct Span {
    int first, last;
  };
  std::vector<Span> letters;
  for (std::uint8_t column = letters_left; column <= letters_right; ++column) {
    if (column_blank(column)) continue;
    // A column next to the last span widens it, otherwise a new span opens. Letters that touch
    // would merge, and a letter with a blank column inside would split, so either changes the
    // count of eight.
    if (!letters.empty() && letters.back().last == column - 1) {
      letters.back().last = column;
    } else {
      letters.push_back({column, column});
    }
  }
  ASSERT_EQ(letters.size(), 8u);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(letters[i].last - letters[i].first + 1, 8);
    if (i > 0) {
      // A letter ending in column 11 and the next starting in 14 leave a gap of 2.
      const int gap = letters[i].first - letters[i - 1].last - 1;
      EXPECT_GE(gap, 1);
      EXPECT_LE(gap, 2);
    }
  }
}

TEST(Introduction, MatchesItsGoldenScreenOverTheFrame) {
  MemoryConsole console;
  BoxChars box_chars = single_line_box;
  // The frame goes first because draw_intro writes only its own texts, while the golden screen
  // shows both.
  draw_main_frame(console, box_chars);
  draw_intro(console);
  EXPECT_TRUE(testing::matches_golden(console.screen(), "intro_2"));
}

}  // namespace
}  // namespace helpview
