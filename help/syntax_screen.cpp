// Drawing the syntax screen and reading its one key.
#include "syntax_screen.h"

#include "frame.h"
#include "start_screens.h"

namespace helpview {

Next show_syntax_screen(Console& console) {
  clear_content(console);
  draw_fixed_screen(console, syntax_text);
  const std::uint8_t key = console.read_key();
  return select_next(Screen::main_1_1, key).value_or(go(Screen::main_1_1));
}

}  // namespace helpview
