// The box drawer with its settable character set, the fixed frame of the
// help screens and the clearing of a screen's body.
#pragma once

#include <cstdint>

#include "console.h"

namespace helpview {

// The eight characters a box is drawn with, in this order.
struct BoxChars {
  std::uint8_t top, left, bottom, right, top_left, top_right, bottom_left,
      bottom_right;
};

// ─ │ ─ │ ┌ ┐ └ ┘
inline constexpr BoxChars single_line_box{0xC4, 0xB3, 0xC4, 0xB3,
                                          0xDA, 0xBF, 0xC0, 0xD9};
// ═ ║ ═ ║ ╔ ╗ ╚ ╝
inline constexpr BoxChars double_line_box{0xCD, 0xBA, 0xCD, 0xBA,
                                          0xC9, 0xBB, 0xC8, 0xBC};

// Draws a rectangle: the four corners, the top and bottom edges, then the
// sides row by row. Only the low 8 bits of each value are used as positions.
void draw_box(Console& console, const BoxChars& box_chars, std::int16_t top,
              std::int16_t left, std::int16_t bottom, std::int16_t right);

// Blanks the screen and draws the frame with its title box astride the top
// edge; leaves box_chars double-line and the whole screen as window.
void draw_main_frame(Console& console, BoxChars& box_chars);

// Blanks the content area (6,4)-(74,19) and the prompt area, rows 21 to 25;
// leaves the whole screen as window and the cursor at (1,1).
void clear_content(Console& console);

}  // namespace helpview
