// The listing: every output line of kws leaves through emit_line, found lines
// through report_line; the "-- More --" pause, the screen copy, Ctrl-C and the
// end of the run.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "io.h"
#include "reader_looks.h"
#include "settings.h"

namespace kws {

// Set by the SIGINT handler; the one mutable global of the tool. Atomic,
// since the worker threads of a search look at it too.
extern std::atomic<int> interrupt_requested;
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler stores only to a lock-free atomic");

class ListingRecord;

// Characters of a line's text that a reported line keeps.
inline constexpr std::size_t reported_text_length = 79;
// A listing line longer than this takes two screen rows.
inline constexpr std::size_t screen_width = 80;

class Listing {
 public:
  Listing(const SearchSettings& settings, Platform& platform);
  // The listing keeps a reference to the settings: no temporaries.
  Listing(SearchSettings&& settings, Platform& platform) = delete;

  // Writes one listing line, pausing first when a screenful has been shown;
  // a file's header and notice that wait go out before it.
  void emit_line(std::string_view text);
  // Writes the header line of a file. In a tree search it waits for the
  // file's first listed line instead, so a file that lists nothing writes
  // nothing; the next file's header drops it.
  void file_header(std::string_view text);
  // Writes a notice about the current file under its header, such as
  // "Hex file skipped"; while the header waits, the notice waits with it.
  void file_notice(std::string_view text);
  // Formats one found line (prefix, number, at most 79 characters of text).
  void report_line(std::string_view text, std::uint64_t line_number);
  // The same for a text known to hold no CR, LF or zero byte: nothing to
  // look for before the cut at 79 characters.
  void report_plain_line(std::string_view text, std::uint64_t line_number);
  // Ends the run with exit code 1 when Ctrl-C was pressed; cheap to call.
  void check_interrupt() {
    if (interrupt_requested.load(std::memory_order_relaxed)) {
      end_by_interrupt();
    }
  }
  // Sets the text put before every reported line of the current file.
  void set_file_prefix(std::string_view name_or_empty);
  // Writes `text` as one line to standard error and goes on; when that line
  // shows among the listing on the screen it counts towards the pause.
  void note(std::string_view text);

  // Writes `message` to standard error and ends the run with exit code 1.
  [[noreturn]] void fail(std::string_view message);
  // Ends the run with exit code 1 after `lead`, the path and, in
  // parentheses, the system's text for `error`.
  [[noreturn]] void fail_on_file(std::string_view lead, std::string_view path,
                                 int error);
  // Ends the run when the reader of the listing has gone (a closed pipe).
  void check_reader();
  // As check_reader, for the search's own looks at each refill and after
  // each file: the descriptor is looked at only when reader_looks says it
  // is due (a recording listing looks every time, as it costs nothing).
  void glance_at_reader();
  // Restores the terminal and writes out both streams; the normal end.
  // Returns the exit code: 0, or 1 when the listing could not be written.
  int finish();
  // Restores the terminal, writes out both streams and ends the run.
  [[noreturn]] void end_run(int exit_code);
  // The end by Ctrl-C: a line end on a terminal's standard error, then exit 1.
  [[noreturn]] void end_by_interrupt();

  // Screen rows listed since the last pause.
  int page_rows() const { return page_rows_; }

  // From now on the listing writes nothing: its lines, notes and ending go
  // into `record` (a worker thread's listing of one file, replayed later
  // through write_recorded and note of the listing that writes).
  void record_into(ListingRecord& record) { record_ = &record; }
  // Writes a line that a recording listing took, its header and notice
  // already settled there.
  void write_recorded(std::string_view text) { write_line(text); }

 private:
  // Writes one line as emit_line does, with nothing waiting before it.
  void write_line(std::string_view text);
  void pause();
  // Writes to standard error, remembering the last byte.
  void write_error_stream(std::string_view bytes);
  // Ends the run when a write to standard output has failed: quietly with
  // 0 when the reader has gone, else through close_streams with 1.
  void check_output();
  // Writes out both streams and settles the exit code: a listing that
  // could not be written turns 0 into 1, with a message.
  int close_streams(int exit_code);
  // Whether the listing shows on the screen, so rows count and pauses come.
  bool reaches_screen() const {
    return !settings_.output_is_file || settings_.tee_to_screen;
  }

  const SearchSettings& settings_;
  Platform& platform_;
  // The rows listed between two pauses: one less than the terminal has,
  // so the row before a pause stays on the screen with its prompt.
  int rows_per_page_;
  int page_rows_ = 0;
  char last_error_byte_ = '\n';  // as if standard error began on a new line
  std::string file_prefix_;
  std::string line_;  // reused for every reported line
  bool header_waits_ = false;
  std::string waiting_header_;
  std::string waiting_notice_;  // empty: none
  ListingRecord* record_ = nullptr;
  ReaderLooks reader_looks_;
};

}  // namespace kws
