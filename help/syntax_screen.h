// The syntax screen main_1_1: how GSQ is called, with the authors' box.
#pragma once

#include "console.h"
#include "screens/screen_texts.h"

namespace helpview {

// Draws the syntax screen over the frame, reads one key and returns what it
// selects: Esc the main menu, every other key the syntax screen again.
Next show_syntax_screen(Console& console);

}  // namespace helpview
