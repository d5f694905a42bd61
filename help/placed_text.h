// Writing a text at its place on the screen, the step every screen is drawn
// with.
#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"
#include "screens/screen_texts.h"

namespace helpview {

// Puts the cursor at (column, row) and writes `text` from there.
inline void write_at(Console& console, std::uint8_t column, std::uint8_t row,
                     std::string_view text) {
  console.move_cursor(column, row);
  console.write_text(text);
}

// Writes a text of the screen tables at its place.
inline void write_placed(Console& console, const PlacedText& line) {
  write_at(console, line.column, line.row, line.text);
}

}  // namespace helpview
