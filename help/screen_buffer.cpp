// The picture of the console and the effect of each drawing operation.
#include "screen_buffer.h"

#include <cstddef>

namespace helpview {
namespace {

// Keeps a grid of cells, a window and a cursor, and applies each drawing operation to them. The
// cursor is stored in screen coordinates, while move_cursor takes window-relative ones and
// converts them. Every accepted set_window moves the cursor into the new window, so the writing
// and clearing methods need only check the right edge.
constexpr Window whole_screen{1, 1, screen_columns, screen_rows};

// Maps 1-based positions row by row: (1,1) is 0, (80,1) is 79 and (1,2) is 80. The caller must
// have checked the range.
std::size_t cell_index(std::uint8_t column, std::uint8_t row) {
  return static_cast<std::size_t>(row - 1) * screen_columns +
         static_cast<std::size_t>(column - 1);
}

}  // namespace

ScreenBuffer::ScreenBuffer()
    : window_(whole_screen), cursor_column_(1), cursor_row_(1) {
  cells_.fill(blank_cell);
}

void ScreenBuffer::move_cursor(std::uint8_t column, std::uint8_t row) {
  // Computed as int so that large arguments do not wrap: column 255 in a window starting at 10
  // gives 264 and is refused.
  const int screen_column = window_.left + column - 1;
  const int screen_row = window_.top + row - 1;
  // Like the PC console, a position outside the window is not taken.
  if (column < 1 || row < 1 || screen_column > window_.right ||
      screen_row > window_.bottom) {
    return;
  }
  cursor_column_ = static_cast<std::uint8_t>(screen_column);
  cursor_row_ = static_cast<std::uint8_t>(screen_row);
}

void ScreenBuffer::write_text(std::string_view text) {
  for (const char c : text) write_char(static_cast<std::uint8_t>(c));
}

void ScreenBuffer::write_char(std::uint8_t code) {
  // The column stops at right + 1, at most 81, so it fits its type and no cell outside the row is
  // touched.
  if (cursor_column_ > window_.right) return;
  cells_[cell_index(cursor_column_, cursor_row_)] = code;
  ++cursor_column_;
}

void ScreenBuffer::set_window(std::uint8_t left, std::uint8_t top,
                              std::uint8_t right, std::uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom ||
      right > screen_columns || bottom > screen_rows) {
    return;
  }
  window_ = Window{left, top, right, bottom};
  cursor_column_ = left;
  cursor_row_ = top;
}

void ScreenBuffer::clear_window() {
  for (int row = window_.top; row <= window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      cells_[cell_index(static_cast<std::uint8_t>(column),
                        static_cast<std::uint8_t>(row))] = blank_cell;
    }
  }
  cursor_column_ = window_.left;
  cursor_row_ = window_.top;
}

void ScreenBuffer::clear_to_line_end() {
  // With the cursor past the edge the loop does not run.
  for (int column = cursor_column_; column <= window_.right; ++column) {
    cells_[cell_index(static_cast<std::uint8_t>(column), cursor_row_)] =
        blank_cell;
  }
}

std::uint8_t ScreenBuffer::cell(std::uint8_t column, std::uint8_t row) const {
  if (column < 1 || row < 1 || column > screen_columns || row > screen_rows) {
    return blank_cell;
  }
  return cells_[cell_index(column, row)];
}

std::string ScreenBuffer::to_text() const {
  std::string text;
  // 2000 cells and 25 newlines.
  text.reserve(cells_.size() + screen_rows);
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    for (std::uint8_t column = 1; column <= screen_columns; ++column) {
      text += static_cast<char>(cell(column, row));
    }
    text += '\n';
  }
  return text;
}

}  // namespace helpview
