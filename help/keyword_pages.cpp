// Drawing the keyword list pages and dispatching their key through the
// screen graph, whose PgUp/PgDn rows also decide which prompts show.
#include "keyword_pages.h"

#include <algorithm>
#include <string_view>

#include "frame.h"
#include "placed_text.h"

namespace helpview {
namespace {

// Long enough for any underline or dot leader inside the content area.
constexpr std::string_view hyphens =
    "---------------------------------------------------------------------";
constexpr std::string_view full_stops =
    ".....................................................................";

constexpr std::uint8_t description_column = 7;
// Columns of the two-entry lines.
constexpr std::uint8_t left_code_column = 33;
constexpr std::uint8_t right_description_column = 42;
constexpr std::uint8_t right_code_column = 68;

// A description at `column`, full stops up to `code_column`, then the code
// there: in parentheses, or as it is for a field.
void write_entry(Console& console, std::uint8_t column, std::uint8_t row,
                 std::string_view description, std::uint8_t code_column,
                 std::string_view code, bool bare_code) {
  write_at(console, column, row, description);
  const std::size_t end = column + description.size();
  if (end < code_column)
    console.write_text(full_stops.substr(0, code_column - end));
  if (bare_code) {
    console.write_text(code);
    return;
  }
  console.write_text("(");
  console.write_text(code);
  console.write_text(")");
}

void write_line(Console& console, const KeywordPageText& page,
                const CatalogueLine& line) {
  switch (line.kind) {
    case LineKind::text:
      write_at(console, line.column, line.row, line.text);
      return;
    case LineKind::entry:
    case LineKind::field_entry:
      write_entry(console, description_column, line.row, line.text,
                  page.code_column, line.code,
                  line.kind == LineKind::field_entry);
      return;
    case LineKind::two_entry:
      write_entry(console, description_column, line.row, line.text,
                  left_code_column, line.code, false);
      write_entry(console, right_description_column, line.row, line.right_text,
                  right_code_column, line.right_code, false);
      return;
  }
}

bool has_link(Screen page, std::uint8_t key) {
  return select_next(page, key).has_value();
}

}  // namespace

const KeywordPageText* find_keyword_page(Screen screen) {
  const auto found = std::find_if(
      keyword_page_texts.begin(), keyword_page_texts.end(),
      [&](const KeywordPageText& page) { return page.screen == screen; });
  return found == keyword_page_texts.end() ? nullptr : &*found;
}

void draw_keyword_page(Console& console, const KeywordPageText& page) {
  clear_content(console);
  write_at(console, 1, 1, page.label);
  write_at(console, 21, 2, keyword_page_title);
  write_at(console, page.subtitle_column, 4, page.subtitle);
  write_at(console, page.subtitle_column, 5,
           hyphens.substr(0, page.subtitle.size()));
  for (const CatalogueLine& line : page.lines) write_line(console, page, line);
  if (has_link(page.screen, KEY_PGUP)) write_placed(console, page_up_prompt);
  if (has_link(page.screen, KEY_PGDN)) write_placed(console, page_down_prompt);
  write_placed(console, esc_prompts[static_cast<std::size_t>(page.esc_prompt)]);
}

Next show_keyword_page(Console& console, const KeywordPageText& page) {
  draw_keyword_page(console, page);
  const std::uint8_t key = console.read_key();
  return select_next(page.screen, key).value_or(go(page.screen));
}

}  // namespace helpview
