// The start sequence and the screen cycle: each screen draws itself, reads
// one key and names what follows; nothing nests and nothing is remembered.
#include "flow.h"

#include "end_screens.h"
#include "frame.h"
#include "keyword_pages.h"
#include "menus.h"
#include "screens/screen_texts.h"
#include "start_screens.h"
#include "syntax_screen.h"

namespace helpview {
namespace {

// Shows one dispatching screen and returns what its key selected.
Next show_screen(Console& console, Screen screen) {
  if (screen == Screen::main_1_1) return show_syntax_screen(console);
  if (const MenuText* menu = find_menu(screen)) {
    return show_menu(console, *menu);
  }
  if (const KeywordPageText* page = find_keyword_page(screen)) {
    return show_keyword_page(console, *page);
  }
  // Only intro_2 is left, and no selection leads there; start over at the
  // main menu rather than loop on nothing.
  return go(Screen::main_1);
}

}  // namespace

void run_browser(Console& console) {
  BoxChars box_chars = single_line_box;
  console.clear_window();
  draw_welcome_banner(console);
  console.read_key();
  draw_main_frame(console, box_chars);
  draw_intro(console);
  console.read_key();

  Screen current = Screen::main_1;
  for (;;) {
    const Next next = show_screen(console, current);
    switch (next.ending) {
      case Ending::none:
        current = next.screen;
        break;
      case Ending::closing_screen:
        show_closing_screen(console);
      case Ending::exit_to_dos:
        exit_to_dos(console);
    }
  }
}

}  // namespace helpview
