// The console operations through which every help screen draws and reads
// keys, and the key codes that the screens react to.
#pragma once

#include <cstdint>
#include <string_view>

namespace helpview {

// Esc, an ordinary key.
inline constexpr std::uint8_t KEY_ESC = 27;
// F1 to F10: their PC scan codes 59 to 68 plus 128.
inline constexpr std::uint8_t KEY_F1 = 187;
inline constexpr std::uint8_t KEY_F2 = 188;
inline constexpr std::uint8_t KEY_F3 = 189;
inline constexpr std::uint8_t KEY_F4 = 190;
inline constexpr std::uint8_t KEY_F5 = 191;
inline constexpr std::uint8_t KEY_F6 = 192;
inline constexpr std::uint8_t KEY_F7 = 193;
inline constexpr std::uint8_t KEY_F8 = 194;
inline constexpr std::uint8_t KEY_F9 = 195;
inline constexpr std::uint8_t KEY_F10 = 196;
// PgUp and PgDn: scan codes 73 and 81 plus 128.
inline constexpr std::uint8_t KEY_PGUP = 201;
inline constexpr std::uint8_t KEY_PGDN = 209;

// The console operations every screen draws through. Positions are 1-based;
// the cursor is relative to the current window.
class Console {
 public:
  virtual ~Console() = default;
  // Puts the cursor at (column, row) of the current window.
  virtual void move_cursor(std::uint8_t column, std::uint8_t row) = 0;
  // Writes CP437 characters from the cursor on; the cursor follows them.
  virtual void write_text(std::string_view text) = 0;
  // Writes one CP437 character at the cursor and advances it one cell.
  virtual void write_char(std::uint8_t code) = 0;
  // Makes the rectangle (screen coordinates, inclusive) the window and puts
  // the cursor in its top-left cell.
  virtual void set_window(std::uint8_t left, std::uint8_t top,
                          std::uint8_t right, std::uint8_t bottom) = 0;
  // Blanks the window and puts the cursor in its top-left cell.
  virtual void clear_window() = 0;
  // Blanks the cursor's row from the cursor to the window's right edge.
  virtual void clear_to_line_end() = 0;
  // Waits for one keystroke and returns its key code.
  virtual std::uint8_t read_key() = 0;
  // Ends the browser with the exit code; the picture stays as it is.
  [[noreturn]] virtual void end_program(std::uint8_t exit_code) = 0;
};

}  // namespace helpview
