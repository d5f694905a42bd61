// The record types of the help browser's constant screen texts: screen
// labels, menus, keyword list pages, the start and end screens and the
// screen graph that links them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace helpview {

// The screens that carry a label, named by it.
enum class Screen : std::uint8_t {
  intro_2,
  main_1,
  main_1_1,
  main_1_2,
  main_1_3,
  pro_1,
  pro_2,
  pro_1_1,
  pro_1_2,
  pro_1_3,
  pro_1_4,
  pro_1_5,
  pro_1_6,
  pro_1_7,
  pro_1_8,
  pro_2_1,
  pro_2_2,
  pro_2_3,
  col_1,
  col_1_1a,
  col_1_1b,
  col_1_2,
  col_1_3,
};

// How the browser ends after a selection, if it ends.
enum class Ending : std::uint8_t { none, closing_screen, exit_to_dos };

// What a key selects: the next screen, or one of the two ends.
struct Next {
  Screen screen = Screen::main_1;
  Ending ending = Ending::none;
  // Whether two selections lead to the same place.
  friend bool operator==(const Next&, const Next&) = default;
};

// A selection of the screen named.
constexpr Next go(Screen screen) { return Next{.screen = screen}; }
// A selection that ends the browser the given way.
constexpr Next end_by(Ending ending) { return Next{.ending = ending}; }

// One edge of the screen graph: on screen `from`, key `key` selects `next`.
struct Transition {
  Screen from;
  std::uint8_t key;
  Next next;
};

// The whole screen graph: every key each screen reacts to. A key not listed
// for a screen redraws that screen.
extern const std::span<const Transition> screen_graph;

// What the key selects on the screen, or nullopt if the screen does not
// react to it.
std::optional<Next> select_next(Screen from, std::uint8_t key);

// A line of text at a fixed position.
struct PlacedText {
  std::uint8_t column;
  std::uint8_t row;
  std::string_view text;
};

// A menu: its label field, title field and the captions of F1 to F10.
struct MenuText {
  Screen screen;
  // Written at (1,1), blanks included.
  std::string_view label;
  // Written at (21,2), blanks included.
  std::string_view title;
  // Captions of F1 to F10; an empty one leaves the key's box bare.
  std::array<std::string_view, 10> captions;
};

// The four menus.
extern const std::span<const MenuText> menu_texts;
// The prompt every menu ends with.
extern const PlacedText menu_prompt;

// The kinds of line on a keyword list page.
enum class LineKind : std::uint8_t {
  // Free text at `column`.
  text,
  // Description from column 7, full stops up to the code, "(code)" at the
  // page's code column.
  entry,
  // As an entry, but `code` is shown as it is, without added parentheses.
  field_entry,
  // Two entries on one row, at fixed columns.
  two_entry,
};

// One line of a keyword list page.
struct CatalogueLine {
  std::uint8_t row;
  LineKind kind;
  // The description, or the free text.
  std::string_view text;
  std::string_view code = {};
  // Where free text starts.
  std::uint8_t column = 7;
  // The right-hand entry of a two-entry line.
  std::string_view right_text = {};
  std::string_view right_code = {};
};

// Which menu a keyword list page's Esc prompt names.
enum class EscPrompt : std::uint8_t { main_menu, professional, collegiate };

// A keyword list page: label field, subtitle, code column, lines and prompt.
struct KeywordPageText {
  Screen screen;
  // Written at (1,1), blanks included.
  std::string_view label;
  // Written on row 4 from subtitle_column, underlined on row 5.
  std::string_view subtitle;
  std::uint8_t subtitle_column;
  // Column of the "(" of each entry's code; unused on a page of free text.
  std::uint8_t code_column = 0;
  EscPrompt esc_prompt;
  std::span<const CatalogueLine> lines;
};

// The seventeen keyword list pages.
extern const std::span<const KeywordPageText> keyword_page_texts;
// The title field of every keyword list page, written at (21,2).
extern const std::string_view keyword_page_title;
// Shown when the page has a PgUp link.
extern const PlacedText page_up_prompt;
// Shown when the page has a PgDn link.
extern const PlacedText page_down_prompt;
// The Esc prompts, indexed by EscPrompt.
extern const std::array<PlacedText, 3> esc_prompts;

// The welcome banner. Its lettering is drawn in '#' for a block cell and ':'
// for the shadow cell after each run of blocks.
struct BannerText {
  PlacedText welcome;
  // The seven rows of the product name in block letters, 74 cells each.
  std::span<const std::string_view> lettering;
  PlacedText subtitle;
  PlacedText prompt;
};

// The welcome banner, also the ground of the closing screen.
extern const BannerText banner_text;

// A screen made of fixed lines: label, title, body lines and prompt, all
// written at their positions in this order.
struct FixedScreenText {
  std::string_view label;
  std::string_view title;
  std::span<const PlacedText> body;
  PlacedText prompt;
};

// The introduction, intro_2.
extern const FixedScreenText intro_text;
// The syntax screen, main_1_1.
extern const FixedScreenText syntax_text;

// Written over the welcome line of the banner by the closing screen.
extern const PlacedText closing_thank_you;
// The reminder that exit_to_dos leaves in the prompt area.
extern const PlacedText exit_to_dos_message;

}  // namespace helpview
