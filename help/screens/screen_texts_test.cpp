// Checks on the constant screen texts that no single picture shows: lengths,
// columns that must fit, and the consistency of the screen graph.
#include "screens/screen_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "console.h"
#include "keyword_pages.h"
#include "menus.h"

namespace helpview {
namespace {

// Tests the constant tables of page, menu and fixed screen texts and the screen graph without
// drawing anything. For the keyword pages, fit works out columns from text lengths, so a line that
// grows too long fails here. The menu and graph tests ask select_next where a key leads and
// compare the answer with the tables, so a caption and its edge have to change together. The tests
// share no mutable state and can run in any order.
constexpr std::uint8_t content_right = 74;

bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// Where an entry's code ends, and how many full stops lead to it.
struct EntryFit {
  std::size_t dots;
  std::size_t last_column;
};

// end is the first column after the description, so a description of 10 characters at column 7
// ends at 17 and leaves 16 dots before a code at column 33. The comparison comes before the
// subtraction because the values are unsigned: a description that reaches the code must give 0,
// not a huge wrapped count. The code's width does not affect the dots.
EntryFit fit(std::size_t column, std::string_view description,
             std::size_t code_column, std::size_t code_width) {
  const std::size_t end = column + description.size();
  return {end < code_column ? code_column - end : 0,
          code_column + code_width - 1};
}

TEST(KeywordCatalogue, EveryLineFitsTheContentAreaWithADotLeader) {
  for (const KeywordPageText& page : keyword_page_texts) {
    SCOPED_TRACE(std::string(page.label));
    EXPECT_TRUE(printable_ascii(page.subtitle));
    EXPECT_LE(page.subtitle_column + page.subtitle.size() - 1, content_right);
    // Starting at 5 makes row 6 the first row a line may use.
    std::uint8_t previous_row = 5;
    for (const CatalogueLine& line : page.lines) {
      SCOPED_TRACE(line.row);
      EXPECT_GT(line.row, previous_row) << "rows go down the page, once each";
      EXPECT_LE(line.row, 19);
      previous_row = line.row;
      EXPECT_TRUE(printable_ascii(line.text));
      EXPECT_TRUE(printable_ascii(line.code));
      EntryFit left{};
      switch (line.kind) {
        case LineKind::text:
          EXPECT_LE(line.column + line.text.size() - 1, content_right);
          // Plain text has no code, so this continues the loop over lines and skips the leader
          // checks after the switch, which would see an empty left.
          continue;
        case LineKind::entry:
          // This kind takes two cells more than its code, while a field_entry takes just the
          // code's length.
          left = fit(7, line.text, page.code_column, line.code.size() + 2);
          break;
        case LineKind::field_entry:
          left = fit(7, line.text, page.code_column, line.code.size());
          break;
        case LineKind::two_entry: {
          left = fit(7, line.text, 33, line.code.size() + 2);
          // The right entry starts at column 42, so column 41 must stay blank. With the code at
          // column 33, a width of 8 ends at 40 and passes, which allows codes of up to 6
          // characters.
          EXPECT_LT(left.last_column, 41u) << "a blank before the right entry";
          const EntryFit right =
              fit(42, line.right_text, 68, line.right_code.size() + 2);
          EXPECT_GE(right.dots, 1u);
          EXPECT_LE(right.last_column, content_right);
          break;
        }
      }
      EXPECT_GE(left.dots, 1u);
      EXPECT_LE(left.last_column, content_right);
    }
  }
}

TEST(KeywordCatalogue, LabelFieldsHoldTheNameAndCoverEveryOtherLabel) {
  std::set<Screen> seen;
  for (const KeywordPageText& page : keyword_page_texts) {
    SCOPED_TRACE(std::string(page.label));
    EXPECT_TRUE(seen.insert(page.screen).second) << "one record per page";
    // The search for the blank after the name starts at index 1 for col_1_1a, so a blank in its
    // first position is not taken for the end of the name.
    const std::size_t start = page.screen == Screen::col_1_1a ? 1 : 0;
    const std::size_t name_end = page.label.find(' ', start);
    ASSERT_NE(name_end, std::string_view::npos) << "padding after the name";
    // Together with the next check this demands at least three trailing blanks and nothing else
    // after the name. In the same form, "main_1_1   " has its name end at 8 and a size of 11.
    EXPECT_GE(page.label.size(), name_end + 3);
    EXPECT_EQ(page.label.find_first_not_of(' ', name_end),
              std::string_view::npos);
  }
  EXPECT_EQ(seen.size(), 17u);
}

TEST(MenuTexts, TitlesFillTheTitleFieldAndCaptionsFitBesideTheirBoxes) {
  for (const MenuText& menu : menu_texts) {
    SCOPED_TRACE(std::string(menu.label));
    EXPECT_GE(menu.title.size(), 39u);
    EXPECT_LE(menu.title.size(), 40u);
    for (const std::string_view caption : menu.captions) {
      EXPECT_LE(caption.size(), 25u) << caption;
    }
  }
}

// Comparing the two booleans catches both mistakes: a caption whose key does nothing, and a key
// that works without a caption. Esc has no caption slot, so it is checked apart.
TEST(MenuTexts, AFunctionKeyHasACaptionExactlyWhenItSelectsSomething) {
  for (const MenuText& menu : menu_texts) {
    SCOPED_TRACE(std::string(menu.label));
    for (std::uint8_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(i + 1);
      // Relies on F1 to F10 having consecutive key codes, with captions[0] belonging to F1.
      const auto key = static_cast<std::uint8_t>(KEY_F1 + i);
      EXPECT_EQ(!menu.captions[i].empty(),
                select_next(menu.screen, key).has_value());
    }
    EXPECT_TRUE(select_next(menu.screen, KEY_ESC).has_value());
  }
}

TEST(FixedScreens, IntroLinesAreSixtyEightCharactersFromRowFiveToNineteen) {
  ASSERT_EQ(intro_text.body.size(), 15u);
  std::uint8_t row = 5;
  for (const PlacedText& line : intro_text.body) {
    SCOPED_TRACE(row);
    // EXPECT_EQ evaluates its arguments once, so row advances by one per line, and 15 lines from
    // row 5 end at row 19.
    EXPECT_EQ(line.row, row++);
    EXPECT_EQ(line.column, 7);
    EXPECT_EQ(line.text.size(), 68u);
    EXPECT_TRUE(printable_ascii(line.text));
  }
  EXPECT_EQ(intro_text.title.size(), 40u);
  EXPECT_EQ(syntax_text.title.size(), 40u);
}

// main_1_1 is named by hand because its text is a fixed screen; other screens must be found as a
// menu or a keyword page.
bool dispatches(Screen screen) {
  return screen == Screen::main_1_1 || find_menu(screen) != nullptr ||
         find_keyword_page(screen) != nullptr;
}

TEST(ScreenGraph, EdgesAreUniqueUseOnlyTheThirteenKeysAndLeadToScreens) {
  const std::set<std::uint8_t> keys = {
      KEY_ESC, KEY_F1, KEY_F2, KEY_F3,  KEY_F4,   KEY_F5,  KEY_F6,
      KEY_F7,  KEY_F8, KEY_F9, KEY_F10, KEY_PGUP, KEY_PGDN};
  std::set<std::pair<Screen, std::uint8_t>> seen;
  for (const Transition& t : screen_graph) {
    SCOPED_TRACE(static_cast<int>(t.from));
    SCOPED_TRACE(static_cast<int>(t.key));
    EXPECT_TRUE(seen.insert({t.from, t.key}).second) << "edge listed twice";
    EXPECT_TRUE(keys.contains(t.key));
    EXPECT_TRUE(dispatches(t.from));
    // An edge that ends the program has no next screen to check.
    if (t.next.ending == Ending::none) {
      EXPECT_TRUE(dispatches(t.next.screen));
    }
  }
}

TEST(ScreenGraph, PageChainsRunBothWaysAndEveryPageHasEscAndF10) {
  for (const KeywordPageText& page : keyword_page_texts) {
    SCOPED_TRACE(std::string(page.label));
    const auto esc = select_next(page.screen, KEY_ESC);
    ASSERT_TRUE(esc.has_value());
    EXPECT_NE(find_menu(esc->screen), nullptr) << "Esc leads to a menu";
    // An empty optional never equals a value, so a page without an F10 edge fails here too.
    EXPECT_EQ(select_next(page.screen, KEY_F10), end_by(Ending::exit_to_dos));
    // A page without PgDn passes, as the end of a chain. Where A leads down to B, B must lead up
    // to A; the PgUp check below finds links missing from the other side.
    if (const auto down = select_next(page.screen, KEY_PGDN)) {
      EXPECT_EQ(select_next(down->screen, KEY_PGUP), go(page.screen));
    }
    if (const auto up = select_next(page.screen, KEY_PGUP)) {
      EXPECT_EQ(select_next(up->screen, KEY_PGDN), go(page.screen));
    }
  }
}

}  // namespace
}  // namespace helpview
