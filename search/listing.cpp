// Output formats, the screen pause and the ways the run ends.
#include "listing.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "listing_record.h"
#include "text_stops.h"

namespace kws {

std::atomic<int> interrupt_requested = 0;

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view more_prompt = "-- More --";
constexpr std::string_view cannot_write = "kws: cannot write the listing: ";
constexpr int ctrl_c = 3;

}  // namespace

Listing::Listing(const SearchSettings& settings, Platform& platform)
    : settings_(settings),
      platform_(platform),
      rows_per_page_(std::max(1, platform.screen_rows - 1)) {
  file_prefix_.reserve(256);
  line_.reserve(512);
  waiting_header_.reserve(4096 + 64);
  waiting_notice_.reserve(64);
}

void Listing::emit_line(std::string_view text) {
  if (header_waits_) {
    header_waits_ = false;
    write_line(waiting_header_);
    if (!waiting_notice_.empty()) write_line(waiting_notice_);
  }
  write_line(text);
}

void Listing::file_header(std::string_view text) {
  header_waits_ = settings_.tree_search != 0;
  if (!header_waits_) {
    write_line(text);
    return;
  }
  waiting_header_.assign(text);
  waiting_notice_.clear();
}

void Listing::file_notice(std::string_view text) {
  if (header_waits_) {
    waiting_notice_.assign(text);
  } else {
    write_line(text);
  }
}

void Listing::write_line(std::string_view text) {
  if (record_ != nullptr) {
    record_->line(text);
    return;
  }
  if (page_rows_ >= rows_per_page_) pause();
  if (reaches_screen()) page_rows_ += text.size() > screen_width ? 2 : 1;
  platform_.out.write_two(text, line_end);
  // On a character device each line is out at once: on the screen before
  // the next prompt, on any other device as soon as it is listed.
  if (!settings_.output_is_file || platform_.stdout_is_device) {
    platform_.out.flush();
  }
  check_output();
  if (settings_.tee_to_screen) {
    write_error_stream(text);
    write_error_stream(line_end);
  }
}

void Listing::report_line(std::string_view text, std::uint64_t line_number) {
  const std::size_t length =
      find_text_stop(reinterpret_cast<const std::uint8_t*>(text.data()), 0,
                     std::min(text.size(), reported_text_length), true);
  report_plain_line(text.substr(0, length), line_number);
}

void Listing::report_plain_line(std::string_view text,
                                std::uint64_t line_number) {
  const std::string_view shown =
      text.substr(0, std::min(text.size(), reported_text_length));
  // Most often the line goes out as it is: no copy to put it together.
  if (file_prefix_.empty() && !settings_.line_numbers &&
      !settings_.strip_high_bit) {
    emit_line(shown);
    return;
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
  line_.append(shown);
  if (settings_.strip_high_bit) {
    for (char& c : line_) c = static_cast<char>(c & 0x7F);
  }
  emit_line(line_);
}

void Listing::set_file_prefix(std::string_view name_or_empty) {
  file_prefix_.assign(name_or_empty);
}

void Listing::note(std::string_view text) {
  if (record_ != nullptr) {
    record_->note(text);
    return;
  }
  if (reaches_screen() && platform_.stderr_is_terminal) {
    if (page_rows_ >= rows_per_page_) pause();
    page_rows_ += text.size() > screen_width ? 2 : 1;
  }
  platform_.err.write(text);
  platform_.err.write(line_end);
  platform_.err.flush();
}

void Listing::pause() {
  platform_.out.flush();
  check_output();
  platform_.keys.drop_type_ahead();
  write_error_stream(more_prompt);
  platform_.err.flush();
  const int key = platform_.keys.wait_key();
  platform_.keys.restore();
  if (key == ctrl_c || interrupt_requested) end_by_interrupt();
  write_error_stream(line_end);
  page_rows_ = 0;
}

void Listing::write_error_stream(std::string_view bytes) {
  if (bytes.empty()) return;
  platform_.err.write(bytes);
  last_error_byte_ = bytes.back();
}

void Listing::check_reader() {
  if (record_ != nullptr) {
    record_->check_wanted();
    return;
  }
  platform_.out.check_reader();
  check_output();
}

void Listing::glance_at_reader() {
  if (record_ == nullptr && !reader_looks_.due()) {
    check_output();
    return;
  }
  check_reader();
}

void Listing::check_output() {
  const int error = platform_.out.error();
  if (error == 0) return;
  // A reader that has gone wants nothing more: the end is quiet.
  end_run(error == EPIPE ? 0 : 1);
}

void Listing::fail(std::string_view message) {
  if (record_ != nullptr) record_->fail(message);
  write_error_stream(message);
  end_run(1);
}

void Listing::fail_on_file(std::string_view lead, std::string_view path,
                           int error) {
  if (record_ != nullptr) record_->fail_on_file(lead, path, error);
  // A reader that has gone ends the run quietly before a failure, however
  // long ago the last look was.
  if (record_ == nullptr) check_reader();
  write_error_stream(lead);
  write_error_stream(path);
  write_error_stream(" (");
  write_error_stream(std::strerror(error));
  write_error_stream(")");
  end_run(1);
}

int Listing::close_streams(int exit_code) {
  platform_.keys.restore();
  platform_.out.flush();
  const int error = platform_.out.error();
  if (error != 0 && error != EPIPE) {
    write_error_stream(cannot_write);
    write_error_stream(std::strerror(error));
    write_error_stream(line_end);
    exit_code = 1;
  }
  // The shell's prompt starts on a line of its own.
  if (platform_.stderr_is_terminal && last_error_byte_ != '\n') {
    write_error_stream(line_end);
  }
  platform_.err.flush();
  return exit_code;
}

int Listing::finish() { return close_streams(0); }

void Listing::end_run(int exit_code) {
  const int code = close_streams(exit_code);
  platform_.run_end.end(code);
  std::_Exit(code);  // not reached: RunEnd::end does not return
}

void Listing::end_by_interrupt() {
  if (record_ != nullptr) record_->interrupted();
  if (platform_.stderr_is_terminal) write_error_stream(line_end);
  end_run(1);
}

}  // namespace kws
