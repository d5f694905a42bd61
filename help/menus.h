// The four menus main_1, pro_1, pro_2 and col_1: ten function-key boxes
// with captions, one prompt, and one key that selects what follows.
#pragma once

#include "console.h"
#include "screens/screen_texts.h"

namespace helpview {

// The menu text of the screen, or nullptr if the screen is not a menu.
const MenuText* find_menu(Screen screen);

// Draws the menu over the frame: label, title, the fifteen rows of key
// boxes and captions, then the prompt; the cursor stays at (40,22).
void draw_menu(Console& console, const MenuText& menu);

// Draws the menu, reads one key and returns what it selects; a key the menu
// does not list selects the same menu again.
Next show_menu(Console& console, const MenuText& menu);

}  // namespace helpview
