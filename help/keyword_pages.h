// The seventeen keyword list pages: subtitle, catalogue lines, the prompts
// of their PgUp/PgDn chain and Esc, and their key handling.
#pragma once

#include "console.h"
#include "screens/screen_texts.h"

namespace helpview {

// The page text of the screen, or nullptr if the screen is not a page.
const KeywordPageText* find_keyword_page(Screen screen);

// Draws the page over the frame: label, title, subtitle with its underline,
// the catalogue lines, then the prompts; the cursor stays after the Esc
// prompt on row 23.
void draw_keyword_page(Console& console, const KeywordPageText& page);

// Draws the page, reads one key and returns what it selects; a key the page
// does not react to selects the same page again.
Next show_keyword_page(Console& console, const KeywordPageText& page);

}  // namespace helpview
