// A console for tests: the picture in memory, keys from a script, a log of
// every console call, and the picture as it stood at each key read.
//
// Golden screen format (help/tests/golden/<label>.screen), written by hand:
//   25 lines, one per screen row from the top, each "|" + the 80 cells of the
//   row + "|"; ASCII cells as themselves, blanks as spaces (trailing blanks
//   kept), the CP437 graphics as their UTF-8 glyphs (─ │ ┌ ┐ └ ┘ ═ ║ ╔ ╗ ╚ ╝ ╢
//   ╟ ▒ ▓ █), any other code as U+FFFD; then one line "cursor: C,R" with the
//   cursor's 1-based screen column and row. Every line, the last included,
//   ends with a single '\n'.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "screen_buffer.h"

namespace helpview::testing {

// Thrown by MemoryConsole::end_program, so that a test regains control.
struct ProgramEnded {
  std::uint8_t exit_code;
};

// Thrown by MemoryConsole::read_key when the key script is used up.
struct KeysExhausted {};

// The console of the tests. Calls are logged as "move_cursor(C,R)",
// "write_text(TEXT)", "write_char(N)", "set_window(L,T,R,B)",
// "clear_window", "clear_to_line_end", "read_key" and "end_program(N)"
// (numbers in decimal, TEXT as the raw bytes between the parentheses).
class MemoryConsole : public Console {
 public:
  // A console whose read_key returns the given codes in turn.
  explicit MemoryConsole(std::initializer_list<std::uint8_t> keys = {});

  // Adds key codes to the end of the script.
  void push_keys(std::initializer_list<std::uint8_t> keys);
  // Adds one key code to the end of the script.
  void push_key(std::uint8_t key);

  void move_cursor(std::uint8_t column, std::uint8_t row) override;
  void write_text(std::string_view text) override;
  void write_char(std::uint8_t code) override;
  void set_window(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                  std::uint8_t bottom) override;
  void clear_window() override;
  void clear_to_line_end() override;
  // Records the picture, then returns the next scripted key; throws
  // KeysExhausted when there is none.
  std::uint8_t read_key() override;
  // Records the code, then throws ProgramEnded.
  [[noreturn]] void end_program(std::uint8_t exit_code) override;

  // The picture as it stands.
  const ScreenBuffer& screen() const { return screen_; }
  // The picture at each read_key, in order (also the one that ran out).
  const std::vector<ScreenBuffer>& pictures() const { return pictures_; }
  // Every console call so far, in order.
  const std::vector<std::string>& calls() const { return calls_; }
  // Forgets the logged calls (the pictures stay).
  void clear_calls() { calls_.clear(); }
  // The exit code given to end_program, or -1 while it has not been called.
  int exit_code() const { return exit_code_; }
  // How many scripted keys have not been read yet.
  std::size_t keys_left() const { return keys_.size(); }

 private:
  ScreenBuffer screen_;
  std::deque<std::uint8_t> keys_;
  std::vector<ScreenBuffer> pictures_;
  std::vector<std::string> calls_;
  int exit_code_ = -1;
};

// The picture in the golden screen format described above.
std::string render_golden(const ScreenBuffer& screen);

// A console that shows the frame, as every menu and page finds it, with
// `keys` to read and an empty call log.
MemoryConsole framed_console(std::initializer_list<std::uint8_t> keys);

}  // namespace helpview::testing
