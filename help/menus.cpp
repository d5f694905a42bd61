// Drawing the menus and dispatching their key through the screen graph.
#include "menus.h"

#include <algorithm>
#include <string_view>

#include "frame.h"
#include "placed_text.h"

namespace helpview {
namespace {

// ╔════╗ and ╚════╝, written as text around each key's box.
constexpr std::string_view box_top = "\xC9\xCD\xCD\xCD\xCD\xBB";
constexpr std::string_view box_bottom = "\xC8\xCD\xCD\xCD\xCD\xBC";

// The middle row of each key's box, ║ F1 ║ to ║F10 ║.
// clang-format off
constexpr std::string_view key_boxes[10] = {
    "\xBA F1 \xBA", "\xBA F2 \xBA", "\xBA F3 \xBA",
    "\xBA F4 \xBA", "\xBA F5 \xBA", "\xBA F6 \xBA",
    "\xBA F7 \xBA", "\xBA F8 \xBA", "\xBA F9 \xBA",
    // Split so that the F of F10 does not join the escape before it.
    "\xBA" "F10 \xBA",  // NOLINT(bugprone-suspicious-missing-comma)
};
// clang-format on

// Left keys (F1, F3, ...) have their box at column 10, right keys at 43;
// captions start two columns after the box.
constexpr std::uint8_t left_box_column = 10;
constexpr std::uint8_t right_box_column = 43;
constexpr std::uint8_t caption_offset = 7;
constexpr std::uint8_t first_box_row = 5;

void write_key(Console& console, std::uint8_t column, std::uint8_t row,
               const MenuText& menu, std::size_t key_index) {
  write_at(console, column, row, key_boxes[key_index]);
  const std::string_view caption = menu.captions[key_index];
  if (!caption.empty()) {
    write_at(console, static_cast<std::uint8_t>(column + caption_offset), row,
             caption);
  }
}

// Box row i: the top edges, the keys F(2i+1) and F(2i+2), the bottom edges.
void draw_box_row(Console& console, const MenuText& menu, std::size_t i) {
  const auto top = static_cast<std::uint8_t>(first_box_row + 3 * i);
  const auto middle = static_cast<std::uint8_t>(top + 1);
  const auto bottom = static_cast<std::uint8_t>(top + 2);
  write_at(console, left_box_column, top, box_top);
  write_at(console, right_box_column, top, box_top);
  write_key(console, left_box_column, middle, menu, 2 * i);
  write_key(console, right_box_column, middle, menu, 2 * i + 1);
  write_at(console, left_box_column, bottom, box_bottom);
  write_at(console, right_box_column, bottom, box_bottom);
}

}  // namespace

const MenuText* find_menu(Screen screen) {
  const auto found =
      std::find_if(menu_texts.begin(), menu_texts.end(),
                   [&](const MenuText& menu) { return menu.screen == screen; });
  return found == menu_texts.end() ? nullptr : &*found;
}

void draw_menu(Console& console, const MenuText& menu) {
  clear_content(console);
  write_at(console, 1, 1, menu.label);
  write_at(console, 21, 2, menu.title);
  for (std::size_t i = 0; i < 5; ++i) draw_box_row(console, menu, i);
  write_placed(console, menu_prompt);
}

Next show_menu(Console& console, const MenuText& menu) {
  draw_menu(console, menu);
  const std::uint8_t key = console.read_key();
  return select_next(menu.screen, key).value_or(go(menu.screen));
}

}  // namespace helpview
