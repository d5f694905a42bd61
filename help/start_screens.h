// The two screens that open every run: the welcome banner and the
// introduction intro_2.
#pragma once

#include "console.h"
#include "screens/screen_texts.h"

namespace helpview {

// Draws the welcome banner on the screen as it is (it clears nothing and
// reads no key); the cursor ends after its prompt on row 24.
void draw_welcome_banner(Console& console);

// Draws a screen of fixed lines: label at (1,1), title at (21,2), the body
// lines in order, then the prompt, after which the cursor stays.
void draw_fixed_screen(Console& console, const FixedScreenText& screen);

// Draws the introduction into the frame; the caller reads the key after it.
void draw_intro(Console& console);

}  // namespace helpview
