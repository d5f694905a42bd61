// Drawing the closing screen and the reminder of exit_to_dos, then ending.
#include "end_screens.h"

#include <cstdlib>

#include "placed_text.h"
#include "screens/screen_texts.h"
#include "start_screens.h"

namespace helpview {

void show_closing_screen(Console& console) {
  console.clear_window();
  draw_welcome_banner(console);
  write_placed(console, closing_thank_you);
  // The banner's prompt goes; the shell's prompt will continue here.
  console.move_cursor(1, 24);
  console.clear_to_line_end();
  console.end_program(0);
  // end_program never returns; the compiler cannot see that through the
  // virtual call.
  std::abort();
}

void exit_to_dos(Console& console) {
  // Only the prompt area is blanked, so the page stays readable.
  console.set_window(1, 21, 80, 25);
  console.clear_window();
  console.set_window(1, 1, 80, 25);
  write_placed(console, exit_to_dos_message);
  console.move_cursor(1, 24);
  console.end_program(0);
  std::abort();
}

}  // namespace helpview
