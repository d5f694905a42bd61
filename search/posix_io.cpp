// The platform interfaces over POSIX: descriptors, directories, the terminal
// and signals.
#include "posix_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "listing.h"

namespace kws {
namespace {

constexpr int escape = 27;
// The rest of a key sequence arrives within this many milliseconds.
constexpr int sequence_gap_ms = 30;

// Signals that, during a pause, end the run as they would without it once
// the terminal is back in order.
volatile std::sig_atomic_t fatal_signal = 0;
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t continued = 0;

extern "C" void on_interrupt(int) { interrupt_requested = 1; }
extern "C" void on_fatal(int signal_number) { fatal_signal = signal_number; }
extern "C" void on_stop(int) { stop_requested = 1; }
extern "C" void on_continue(int) { continued = 1; }

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read must see the signal
  sigaction(signal_number, &action, nullptr);
}

// Kept in step with TerminalKeys::saved_actions_.
// How long an ending run waits for a stream to take more output.
constexpr int ending_output_wait_ms = 200;

bool ready_for_output(int fd, int wait_ms) {
  pollfd waiting{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = poll(&waiting, 1, wait_ms);
  } while (ready < 0 && errno == EINTR && !interrupt_requested);
  return ready > 0 && (waiting.revents & POLLOUT) != 0;
}

constexpr std::array<int, 5> pause_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP,
                                              SIGCONT};

// The rows of the terminal open on `fd`, or 0 when it tells none.
int rows_of(int fd) {
  winsize size{};
  if (isatty(fd) == 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace

void FdSink::write(std::string_view bytes) {
  if (error_ != 0) return;
  if (!buffered_) {
    write_out(bytes.data(), bytes.size());
    return;
  }
  if (used_ + bytes.size() > buffer_.size()) flush();
  if (bytes.size() >= buffer_.size()) {
    write_out(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void FdSink::write_two(std::string_view text, std::string_view end) {
  const std::size_t size = text.size() + end.size();
  if (error_ != 0 || !buffered_ || used_ + size > buffer_.size()) {
    write(text);
    write(end);
    return;
  }
  // Most lines fit into what the buffer has left: both parts copied there.
  if (!text.empty()) {
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
  }
  if (!end.empty()) {
    std::memcpy(buffer_.data() + used_ + text.size(), end.data(), end.size());
  }
  used_ += size;
}

void FdSink::flush() {
  write_out(buffer_.data(), used_);
  used_ = 0;
}

void FdSink::write_out(const char* bytes, std::size_t size) {
  while (size > 0 && error_ == 0) {
    // Once Ctrl-C has been pressed the run is ending: what the stream still
    // takes is written, but a reader that does not read cannot hold it up.
    if (interrupt_requested && !ready_for_output(fd_, ending_output_wait_ms)) {
      return;
    }
    const ssize_t done = ::write(fd_, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      // A non-blocking stream that is full takes the rest once it drains.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        ready_for_output(fd_, -1);
        continue;
      }
      error_ = errno;
      return;
    }
    if (done == 0) {
      error_ = EIO;  // nothing taken and no reason given: no use retrying
      return;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
}

void FdSink::check_reader() {
  if (error_ != 0) return;
  // What the descriptor is does not change during the run: looked up once.
  if (!kind_known_) {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return;
    kind_known_ = true;
    has_reader_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
  }
  if (!has_reader_) return;
  pollfd looking{fd_, POLLOUT, 0};
  // A pipe without a reader polls as an error, a closed socket as a hang-up.
  if (poll(&looking, 1, 0) > 0 && (looking.revents & (POLLERR | POLLHUP))) {
    error_ = EPIPE;
  }
}

bool PosixFile::open(const char* path) {
  close();
  do {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool PosixFile::open_in(int folder, const char* name, const char* path) {
  if (folder < 0) return open(path);
  close();
  do {
    fd_ = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

std::size_t PosixFile::read(std::uint8_t* into, std::size_t size) {
  const ssize_t got = ::read(fd_, into, size);
  error_ = got < 0 ? errno : 0;
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

void PosixFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PosixDirectory::~PosixDirectory() {
  while (open_ > 0) close();
}

bool PosixDirectory::open(const char* directory) {
  if (open_ == dirs_.size()) {
    error_ = EMFILE;
    return false;
  }
  return push(opendir(directory));
}

bool PosixDirectory::open_inner(const char* name, const char* path) {
  if (open_ == 0) return open(path);
  if (open_ == dirs_.size()) {
    error_ = EMFILE;
    return false;
  }
  int fd = -1;
  do {
    fd = ::openat(dirfd(innermost()), name,
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  return push(dir);
}

bool PosixDirectory::push(DIR* dir) {
  if (dir == nullptr) {
    error_ = errno;
    return false;
  }
  dirs_[open_++] = dir;
  return true;
}

const char* PosixDirectory::next() {
  errno = 0;
  last_ = readdir(innermost());
  if (last_ != nullptr) return last_->d_name;
  error_ = errno;  // still 0 at the end of the listing
  return nullptr;
}

void PosixDirectory::rewind() {
  rewinddir(innermost());
  last_ = nullptr;
}

bool PosixDirectory::is_searchable_file(const char* name) {
  if (!output_known_) {
    output_known_ = true;
    struct stat output {};
    output_is_file_ =
        fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode);
    output_device_ = output.st_dev;
    output_inode_ = output.st_ino;
  }
  // The entry just listed usually tells its own type (a link is followed
  // below); when the listing goes to no regular file, that is enough.
  if (!output_is_file_ && last_ != nullptr && name == last_->d_name &&
      last_->d_type == DT_REG) {
    return true;
  }
  struct stat status {};
  if (fstatat(dirfd(innermost()), name, &status, 0) != 0) return false;
  return S_ISREG(status.st_mode) &&
         !(output_is_file_ && status.st_dev == output_device_ &&
           status.st_ino == output_inode_);
}

bool PosixDirectory::is_folder(const char* name) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  // The entry just listed usually tells its own type; no need to ask.
  if (last_ != nullptr && name == last_->d_name &&
      last_->d_type != DT_UNKNOWN) {
    return last_->d_type == DT_DIR;
  }
  struct stat status {};
  const int found =
      fstatat(dirfd(innermost()), name, &status, AT_SYMLINK_NOFOLLOW);
  return found == 0 && S_ISDIR(status.st_mode);
}

void PosixDirectory::close() {
  if (open_ > 0) closedir(dirs_[--open_]);
  last_ = nullptr;
}

bool TerminalKeys::open_terminal() {
  if (!tried_) {
    tried_ = true;
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && tcgetattr(fd_, &saved_) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  return fd_ >= 0;
}

void TerminalKeys::apply_raw_mode() {
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSAFLUSH throws away whatever was typed before the pause.
  if (tcsetattr(fd_, TCSAFLUSH, &raw) == 0) changed_ = true;
}

void TerminalKeys::install_pause_handlers() {
  for (std::size_t i = 0; i < pause_signals.size(); ++i) {
    const int signal_number = pause_signals[i];
    sigaction(signal_number, nullptr, &saved_actions_[i]);
    // A signal the caller chose to ignore stays ignored.
    if (saved_actions_[i].sa_handler == SIG_IGN) continue;
    set_handler(signal_number, signal_number == SIGTSTP   ? on_stop
                               : signal_number == SIGCONT ? on_continue
                                                          : on_fatal);
  }
  handlers_installed_ = true;
}

void TerminalKeys::restore_pause_handlers() {
  if (!handlers_installed_) return;
  for (std::size_t i = 0; i < pause_signals.size(); ++i) {
    sigaction(pause_signals[i], &saved_actions_[i], nullptr);
  }
  handlers_installed_ = false;
}

void TerminalKeys::drop_type_ahead() {
  if (!open_terminal()) return;
  fatal_signal = 0;
  stop_requested = 0;
  continued = 0;
  install_pause_handlers();
  apply_raw_mode();
}

int TerminalKeys::wait_key() {
  if (fd_ < 0) return no_terminal;
  for (;;) {
    unsigned char key = 0;
    const ssize_t got = ::read(fd_, &key, 1);
    if (got == 1) {
      if (key == escape) swallow_sequence_rest();
      return key;
    }
    if (got == 0 || errno != EINTR) return no_terminal;  // terminal gone
    if (interrupt_requested) return 3;
    if (fatal_signal != 0) {
      // End as the signal would have, with the terminal back in order.
      const int signal_number = fatal_signal;
      restore();
      std::signal(signal_number, SIG_DFL);
      std::raise(signal_number);
    }
    if (stop_requested != 0) {
      stop_requested = 0;
      restore();
      std::raise(SIGTSTP);  // stops here until continued
      install_pause_handlers();
      continued = 1;
    }
    if (continued != 0) {
      continued = 0;
      apply_raw_mode();
    }
  }
}

void TerminalKeys::swallow_sequence_rest() {
  // Without this the rest of a function key's sequence would reach the
  // shell after the run.
  pollfd waiting{fd_, POLLIN, 0};
  unsigned char rest[64];
  while (poll(&waiting, 1, sequence_gap_ms) > 0) {
    if (::read(fd_, rest, sizeof rest) <= 0) break;
  }
}

void TerminalKeys::restore_modes() {
  if (changed_) {
    tcsetattr(fd_, TCSADRAIN, &saved_);
    changed_ = false;
  }
}

void TerminalKeys::restore() {
  restore_modes();
  restore_pause_handlers();
}

void ProcessEnd::end(int exit_code) { std::_Exit(exit_code); }

void install_signal_handlers() {
  std::signal(SIGPIPE, SIG_IGN);
  set_handler(SIGINT, on_interrupt);
}

bool stdout_is_file() { return isatty(STDOUT_FILENO) == 0; }

bool stdout_is_device() {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

int screen_rows() {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (const int rows = rows_of(fd); rows > 0) return rows;
  }
  const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0) {
    const int rows = rows_of(terminal);
    ::close(terminal);
    if (rows > 0) return rows;
  }
  return default_screen_rows;
}

void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace kws
