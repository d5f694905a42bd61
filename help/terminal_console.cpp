// The terminal backend: termios raw mode, signal flags, ECMA-48 output of the
// changed cells and key reading through the decoder.
#include "terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "glyphs.h"
#include "terminal_output.h"

namespace helpview {
namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;

// The modes found at start, for every way out, signal handlers included.
termios saved_modes;
volatile std::sig_atomic_t modes_changed = 0;

// Set by the signal handlers, read and cleared by the console.
volatile std::sig_atomic_t break_signal = 0;
volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t continue_signal = 0;
volatile std::sig_atomic_t resize_signal = 0;
// The handlers write a byte here so that a wait for keys wakes up.
int wake_pipe[2] = {-1, -1};

constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int fatal_signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void restore_modes(int when) {
  if (modes_changed != 0) {
    tcsetattr(input_fd, when, &saved_modes);
    modes_changed = 0;
  }
}

void restore_modes_at_exit() { restore_modes(TCSADRAIN); }

// What raw mode changes: no echo, no line editing, no signal keys (Ctrl-C,
// Ctrl-\ and Ctrl-Z arrive as bytes), no flow control (Ctrl-S, Ctrl-Q), no
// translation of CR and NL, all 8 bits; one byte completes a read.
void enter_raw_mode() {
  termios raw = saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps the keys typed before the start.
  if (tcsetattr(input_fd, TCSANOW, &raw) == 0) modes_changed = 1;
}

void on_signal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGTSTP) {
    stop_signal = 1;
  } else if (signal_number == SIGCONT) {
    continue_signal = 1;
  } else if (signal_number == SIGWINCH) {
    resize_signal = 1;
  } else {
    break_signal = 1;
  }
  const char wake = 1;
  [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &wake, 1);
  errno = saved_errno;
}

// A crash leaves the terminal usable, then takes its default course.
void on_fatal_signal(int signal_number) {
  if (modes_changed != 0) tcsetattr(input_fd, TCSANOW, &saved_modes);
  raise(signal_number);
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void arm_signals() {
  for (const int signal_number : break_signals) {
    set_handler(signal_number, on_signal, 0);
  }
  set_handler(SIGTSTP, on_signal, 0);
  set_handler(SIGCONT, on_signal, 0);
  set_handler(SIGWINCH, on_signal, 0);
  for (const int signal_number : fatal_signals) {
    set_handler(signal_number, on_fatal_signal, static_cast<int>(SA_RESETHAND));
  }
}

void disarm_signals() {
  for (const int signal_number : break_signals) {
    set_handler(signal_number, SIG_DFL, 0);
  }
  for (const int signal_number : {SIGTSTP, SIGCONT, SIGWINCH}) {
    set_handler(signal_number, SIG_DFL, 0);
  }
}

void open_wake_pipe() {
  if (pipe(wake_pipe) != 0) return;
  for (const int fd : wake_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void drain_wake_pipe() {
  char bytes[64];
  while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

// Writes everything to the terminal; false when it no longer takes output.
bool write_terminal(std::string_view data) {
  return write_all(output_fd, data);
}

std::int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool terminal_size(int& columns, int& rows) {
  winsize size{};
  if (ioctl(output_fd, TIOCGWINSZ, &size) != 0 &&
      ioctl(input_fd, TIOCGWINSZ, &size) != 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void append_position(std::string& out, int column, int row) {
  out += "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string terminal_problem() {
  if (isatty(input_fd) == 0 || isatty(output_fd) == 0) {
    return "standard input and standard output must be a terminal";
  }
  int columns = 0;
  int rows = 0;
  if (!terminal_size(columns, rows)) {
    return "cannot tell the size of the terminal";
  }
  if (columns < screen_columns || rows < screen_rows) {
    return "the terminal has " + std::to_string(columns) + " columns and " +
           std::to_string(rows) + " rows; at least 80 by 25 are needed";
  }
  return {};
}

TerminalConsole::TerminalConsole(bool utf8) : utf8_(utf8), decoder_(utf8) {
  open_wake_pipe();
  if (tcgetattr(input_fd, &saved_modes) == 0) {
    static const bool registered = std::atexit(restore_modes_at_exit) == 0;
    static_cast<void>(registered);
    arm_signals();
    enter_raw_mode();
  }
}

TerminalConsole::~TerminalConsole() {
  restore_modes(TCSADRAIN);
  disarm_signals();
}

void TerminalConsole::move_cursor(std::uint8_t column, std::uint8_t row) {
  screen_.move_cursor(column, row);
}

void TerminalConsole::write_text(std::string_view text) {
  screen_.write_text(text);
}

void TerminalConsole::write_char(std::uint8_t code) {
  screen_.write_char(code);
}

void TerminalConsole::set_window(std::uint8_t left, std::uint8_t top,
                                 std::uint8_t right, std::uint8_t bottom) {
  screen_.set_window(left, top, right, bottom);
}

void TerminalConsole::clear_window() { screen_.clear_window(); }

void TerminalConsole::clear_to_line_end() { screen_.clear_to_line_end(); }

std::uint8_t TerminalConsole::read_key() {
  for (;;) {
    handle_signals();
    flush();
    // Take in what is already typed, so that a Ctrl-\ among it wins.
    if (!wait_for_input(0)) break_off();
    if (decoder_.holds_byte(KEY_BREAK)) break_off();
    const std::int64_t now = monotonic_ms();
    if (const std::optional<std::uint8_t> key = decoder_.next_key(now)) {
      return *key;
    }
    const std::optional<std::int64_t> wait = decoder_.wait_ms(now);
    if (!wait_for_input(wait ? static_cast<int>(*wait) : -1)) break_off();
  }
}

void TerminalConsole::end_program(std::uint8_t exit_code) {
  flush();
  restore_modes(TCSADRAIN);
  std::exit(exit_code);
}

// Waits up to timeout_ms (-1: no limit) for bytes or a signal and feeds the
// bytes to the decoder; false when the terminal is gone.
bool TerminalConsole::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {{input_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  const nfds_t count = wake_pipe[0] >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeout_ms);
  if (ready <= 0) return ready == 0 || errno == EINTR || errno == EAGAIN;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_wake_pipe();
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
  char bytes[256];
  const ssize_t got = read(input_fd, bytes, sizeof bytes);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)),
                monotonic_ms());
  return true;
}

void TerminalConsole::handle_signals() {
  if (break_signal != 0) break_off();
  if (stop_signal != 0) {
    stop_signal = 0;
    stop_for_job_control();
  }
  if (continue_signal != 0) {
    continue_signal = 0;
    // Someone may have stopped us without asking, or changed the modes.
    enter_raw_mode();
    repaint_whole_ = true;
    check_size();
  }
  if (resize_signal != 0) {
    resize_signal = 0;
    repaint_whole_ = true;
    check_size();
  }
}

// Gives the terminal back while stopped, and takes it again afterwards.
void TerminalConsole::stop_for_job_control() {
  std::string out;
  append_position(out, 1, 24);
  write_terminal(out);
  restore_modes(TCSADRAIN);
  set_handler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  // Running again.
  set_handler(SIGTSTP, on_signal, 0);
  enter_raw_mode();
  repaint_whole_ = true;
  check_size();
}

void TerminalConsole::check_size() {
  int columns = 0;
  int rows = 0;
  too_small_ = terminal_size(columns, rows) &&
               (columns < screen_columns || rows < screen_rows);
}

[[noreturn]] void TerminalConsole::break_off() {
  decoder_.clear();
  tcflush(input_fd, TCIFLUSH);
  flush();
  write_terminal("^C\r\n");
  restore_modes(TCSADRAIN);
  std::exit(255);
}

void TerminalConsole::flush() {
  if (too_small_) return;
  std::string out;
  if (repaint_whole_) {
    out = "\033[H\033[2J";
    shown_ = TerminalPicture{};
    repaint_whole_ = false;
  }
  out += screen_update(screen_, shown_, utf8_);
  if (!out.empty() && !write_terminal(out)) break_signal = 1;
}

namespace {

void append_cell(std::string& out, std::uint8_t code, bool utf8) {
  if (utf8) {
    const std::string_view glyph = utf8_glyph(code);
    out += glyph.empty() ? std::string_view("?") : glyph;
  } else {
    out += ascii_glyph(code);
  }
}

// The output for one row: the changed stretch as characters, a blank end of
// the row as erase-to-line-end. The last cell of the last row is never
// written, since a terminal without automatic margins would scroll.
void append_row_update(std::string& out, const ScreenBuffer& wanted,
                       TerminalPicture& shown, std::uint8_t row, bool utf8) {
  const int last_column =
      row == screen_rows ? screen_columns - 1 : screen_columns;
  int first_change = 0;
  int last_change = 0;
  int last_text = 0;
  for (int column = 1; column <= screen_columns; ++column) {
    const auto at = static_cast<std::uint8_t>(column);
    const std::uint8_t code = wanted.cell(at, row);
    if (code != blank_cell && column <= last_column) last_text = column;
    if (code != shown.cells.cell(at, row) &&
        (column <= last_column || code == blank_cell)) {
      if (first_change == 0) first_change = column;
      last_change = column;
    }
  }
  if (first_change == 0) return;
  append_position(out, first_change, row);
  const bool erase_end = last_change > last_text;
  const int write_to = erase_end ? last_text : last_change;
  for (int column = first_change; column <= write_to; ++column) {
    append_cell(out, wanted.cell(static_cast<std::uint8_t>(column), row), utf8);
  }
  if (erase_end) out += "\033[K";
  ScreenBuffer& cells = shown.cells;
  cells.set_window(1, row, screen_columns, row);
  cells.move_cursor(static_cast<std::uint8_t>(first_change), 1);
  for (int column = first_change;
       column <= (erase_end ? int{screen_columns} : write_to); ++column) {
    cells.write_char(column <= write_to
                         ? wanted.cell(static_cast<std::uint8_t>(column), row)
                         : blank_cell);
  }
  cells.set_window(1, 1, screen_columns, screen_rows);
  shown.cursor_known = false;
}

}  // namespace

std::string screen_update(const ScreenBuffer& wanted, TerminalPicture& shown,
                          bool utf8) {
  std::string out;
  for (std::uint8_t row = 1; row <= screen_rows; ++row) {
    append_row_update(out, wanted, shown, row, utf8);
  }
  // After writing up to the last column the cursor waits past it; the
  // terminal shows it in the last column.
  const auto column = static_cast<std::uint8_t>(
      wanted.cursor_column() > screen_columns ? screen_columns
                                              : wanted.cursor_column());
  const std::uint8_t row = wanted.cursor_row();
  if (out.empty() && shown.cursor_known &&
      shown.cells.cursor_column() == column &&
      shown.cells.cursor_row() == row) {
    return out;
  }
  append_position(out, column, row);
  shown.cells.move_cursor(column, row);
  shown.cursor_known = true;
  return out;
}

}  // namespace helpview
