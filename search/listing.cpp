// Output formats, the screen pause and the ways the run ends.
#include "listing.h"

#include <charconv>
#include <cstdlib>

namespace kws {

volatile std::sig_atomic_t interrupt_requested = 0;

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view more_prompt = "-- More --";
constexpr int ctrl_c = 3;

}  // namespace

Listing::Listing(const SearchSettings& settings, Platform& platform)
    : settings_(settings), platform_(platform) {
  file_prefix_.reserve(256);
  line_.reserve(512);
}

void Listing::emit_line(std::string_view text) {
  if (page_rows_ > rows_per_page - 1) pause();
  if (reaches_screen()) page_rows_ += text.size() > screen_width ? 2 : 1;
  platform_.out.write(text);
  platform_.out.write(line_end);
  // On a character device each line is out before the next prompt.
  if (!settings_.output_is_file) platform_.out.flush();
  if (settings_.tee_to_screen) {
    platform_.err.write(text);
    platform_.err.write(line_end);
  }
}

void Listing::report_line(std::string_view text, std::uint64_t line_number) {
  std::size_t length = 0;
  while (length < text.size() && length < reported_text_length) {
    const char c = text[length];
    if (c == '\n' || c == '\r' || c == '\0') break;
    ++length;
  }
  line_.assign(file_prefix_);
  if (settings_.line_numbers) {
    char digits[24];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, line_number);
    (void)ec;
    line_.append(digits, end);
    line_.push_back(':');
  }
  line_.append(text.substr(0, length));
  if (settings_.strip_high_bit) {
    for (char& c : line_) c = static_cast<char>(c & 0x7F);
  }
  emit_line(line_);
}

void Listing::set_file_prefix(std::string_view name_or_empty) {
  file_prefix_.assign(name_or_empty);
}

void Listing::note(std::string_view text) {
  if (reaches_screen() && platform_.stderr_is_terminal) {
    if (page_rows_ > rows_per_page - 1) pause();
    page_rows_ += text.size() > screen_width ? 2 : 1;
  }
  platform_.err.write(text);
  platform_.err.write(line_end);
  platform_.err.flush();
}

void Listing::pause() {
  platform_.out.flush();
  platform_.keys.drop_type_ahead();
  platform_.err.write(more_prompt);
  platform_.err.flush();
  const int key = platform_.keys.wait_key();
  platform_.keys.restore();
  if (key == ctrl_c || interrupt_requested) end_by_interrupt();
  platform_.err.write(line_end);
  page_rows_ = 0;
}

void Listing::fail(std::string_view message) {
  platform_.err.write(message);
  end_run(1);
}

void Listing::finish() {
  platform_.keys.restore();
  platform_.out.flush();
  platform_.err.flush();
}

void Listing::end_run(int exit_code) {
  finish();
  platform_.run_end.end(exit_code);
  std::_Exit(exit_code);  // not reached: RunEnd::end does not return
}

void Listing::end_by_interrupt() {
  if (platform_.stderr_is_terminal) platform_.err.write(line_end);
  end_run(1);
}

}  // namespace kws
