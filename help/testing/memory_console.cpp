// The test console: scripted keys, a call log and the recorded pictures.
#include "memory_console.h"

#include "frame.h"
#include "glyphs.h"

namespace helpview::testing {
namespace {

std::string numbers(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

MemoryConsole::MemoryConsole(std::initializer_list<std::uint8_t> keys)
    : keys_(keys) {}

void MemoryConsole::push_keys(std::initializer_list<std::uint8_t> keys) {
  keys_.insert(keys_.end(), keys);
}

void MemoryConsole::push_key(std::uint8_t key) { keys_.push_back(key); }

void MemoryConsole::move_cursor(std::uint8_t column, std::uint8_t row) {
  calls_.push_back("move_cursor(" + numbers({column, row}) + ")");
  screen_.move_cursor(column, row);
}

void MemoryConsole::write_text(std::string_view text) {
  calls_.push_back("write_text(" + std::string(text) + ")");
  screen_.write_text(text);
}

void MemoryConsole::write_char(std::uint8_t code) {
  calls_.push_back("write_char(" + numbers({code}) + ")");
  screen_.write_char(code);
}

void MemoryConsole::set_window(std::uint8_t left, std::uint8_t top,
                               std::uint8_t right, std::uint8_t bottom) {
  calls_.push_back("set_window(" + numbers({left, top, right, bottom}) + ")");
  screen_.set_window(left, top, right, bottom);
}

void MemoryConsole::clear_window() {
  calls_.emplace_back("clear_window");
  screen_.clear_window();
}

void MemoryConsole::clear_to_line_end() {
  calls_.emplace_back("clear_to_line_end");
  screen_.clear_to_line_end();
}

std::uint8_t MemoryConsole::read_key() {
  calls_.emplace_back("read_key");
  pictures_.push_back(screen_);
  if (keys_.empty()) throw KeysExhausted{};
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::end_program(std::uint8_t exit_code) {
  calls_.push_back("end_program(" + numbers({exit_code}) + ")");
  exit_code_ = exit_code;
  throw ProgramEnded{exit_code};
}

std::string render_golden(const ScreenBuffer& screen) {
  std::string text;
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    text += '|';
    for (std::uint8_t column = 1; column <= screen_columns; ++column) {
      const std::string_view glyph = utf8_glyph(screen.cell(column, row));
      text += glyph.empty() ? std::string_view("\uFFFD") : glyph;
    }
    text += "|\n";
  }
  text += "cursor: " + numbers({screen.cursor_column(), screen.cursor_row()}) +
          "\n";
  return text;
}

MemoryConsole framed_console(std::initializer_list<std::uint8_t> keys) {
  MemoryConsole console(keys);
  BoxChars box_chars = single_line_box;
  draw_main_frame(console, box_chars);
  console.clear_calls();
  return console;
}

}  // namespace helpview::testing
