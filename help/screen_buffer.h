// The 80x25 picture of CP437 cells with its cursor and clipping window, and
// what each drawing operation of the console does to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace helpview {

// Width of the screen in cells.
inline constexpr std::uint8_t screen_columns = 80;
// Height of the screen in cells.
inline constexpr std::uint8_t screen_rows = 25;
// The character of a cleared cell.
inline constexpr std::uint8_t blank_cell = ' ';

// A window: an inclusive rectangle in screen coordinates.
struct Window {
  std::uint8_t left, top, right, bottom;
  // Whether two windows are the same rectangle.
  friend bool operator==(const Window&, const Window&) = default;
};

// The picture: blank at first, whole-screen window, cursor at (1,1).
// Writes are clipped at the window's right edge: characters beyond it are
// dropped and the cursor waits just past the edge; nothing wraps or scrolls.
// Cursor positions and windows that do not fit are ignored.
class ScreenBuffer {
 public:
  // A blank screen with the whole screen as window and the cursor at (1,1).
  ScreenBuffer();

  // Puts the cursor at window-relative (column, row); ignored if outside.
  void move_cursor(std::uint8_t column, std::uint8_t row);
  // Writes the characters in turn from the cursor (see write_char).
  void write_text(std::string_view text);
  // Writes one character at the cursor and moves the cursor one cell right;
  // with the cursor past the window's right edge nothing is written.
  void write_char(std::uint8_t code);
  // Makes the rectangle the window, cursor at its top-left; an empty or
  // off-screen rectangle is ignored.
  void set_window(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                  std::uint8_t bottom);
  // Blanks every cell of the window; the cursor goes to its top-left.
  void clear_window();
  // Blanks from the cursor to the window's right edge; the cursor stays.
  void clear_to_line_end();

  // The character at screen (column, row), 1-based; blank off the screen.
  std::uint8_t cell(std::uint8_t column, std::uint8_t row) const;
  // The cursor's screen column; right edge + 1 after writing up to the edge.
  std::uint8_t cursor_column() const { return cursor_column_; }
  // The cursor's screen row.
  std::uint8_t cursor_row() const { return cursor_row_; }
  // The current window.
  const Window& window() const { return window_; }
  // The 25 rows of raw CP437 bytes, each 80 bytes and a '\n'.
  std::string to_text() const;

  // Whether two pictures have the same cells, cursor and window.
  friend bool operator==(const ScreenBuffer&, const ScreenBuffer&) = default;

 private:
  std::array<std::uint8_t, std::size_t{screen_columns} * screen_rows> cells_;
  Window window_;
  std::uint8_t cursor_column_;
  std::uint8_t cursor_row_;
};

}  // namespace helpview
