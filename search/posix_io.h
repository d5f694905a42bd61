// The POSIX versions of the platform interfaces, and the signal set-up of
// the run.
#pragma once

#include <dirent.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <memory>

#include "io.h"

namespace kws {

// A file descriptor as an output stream; buffered or written through.
class FdSink final : public ByteSink {
 public:
  FdSink(int fd, bool buffered) : fd_(fd), buffered_(buffered) {}
  void write(std::string_view bytes) override;
  void write_two(std::string_view text, std::string_view end) override;
  void flush() override;
  int error() const override { return error_; }
  void check_reader() override;

 private:
  void write_out(const char* bytes, std::size_t size);

  int fd_;
  bool buffered_;
  int error_ = 0;
  bool kind_known_ = false;  // check_reader has looked at the descriptor
  bool has_reader_ = false;  // it is a pipe or socket
  std::array<char, 65536> buffer_{};
  std::size_t used_ = 0;
};

// Files opened read-only.
class PosixFile final : public FileSource {
 public:
  ~PosixFile() override { close(); }
  bool open(const char* path) override;
  bool open_in(int folder, const char* name, const char* path) override;
  std::size_t read(std::uint8_t* into, std::size_t size) override;
  int error() const override { return error_; }
  void close() override;

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Makes PosixFile objects, one for each worker thread.
class PosixFiles final : public FileSources {
 public:
  std::unique_ptr<FileSource> make() override {
    return std::make_unique<PosixFile>();
  }
};

// Directory entries through opendir and readdir, one stream per open level.
class PosixDirectory final : public DirectoryLister {
 public:
  ~PosixDirectory() override;
  bool open(const char* directory) override;
  bool open_inner(const char* name, const char* path) override;
  int folder() const override { return open_ > 0 ? dirfd(innermost()) : -1; }
  int error() const override { return error_; }
  const char* next() override;
  void rewind() override;
  bool is_searchable_file(const char* name) override;
  bool is_folder(const char* name) override;
  void close() override;

 private:
  DIR* innermost() const { return dirs_[open_ - 1]; }
  // Lists `dir`, opened already, as the innermost directory.
  bool push(DIR* dir);

  std::array<DIR*, max_tree_depth + 1> dirs_{};
  std::size_t open_ = 0;
  const dirent* last_ = nullptr;  // the entry `next` gave last
  int error_ = 0;
  // Standard output, looked at once: a regular file, and which.
  bool output_known_ = false;
  bool output_is_file_ = false;
  dev_t output_device_ = 0;
  ino_t output_inode_ = 0;
};

// The controlling terminal at a pause.
class TerminalKeys final : public PauseKeys {
 public:
  ~TerminalKeys() override { restore(); }
  void drop_type_ahead() override;
  int wait_key() override;
  void restore() override;

 private:
  bool open_terminal();
  void apply_raw_mode();
  void restore_modes();
  void install_pause_handlers();
  void restore_pause_handlers();
  void swallow_sequence_rest();

  int fd_ = -1;
  bool tried_ = false;
  bool changed_ = false;
  bool handlers_installed_ = false;
  termios saved_{};
  // The dispositions of the signals a pause catches, as they were before.
  std::array<struct sigaction, 5> saved_actions_{};
};

// Ends the process.
class ProcessEnd final : public RunEnd {
 public:
  [[noreturn]] void end(int exit_code) override;
};

// Ignores SIGPIPE and makes SIGINT raise the interrupt flag.
void install_signal_handlers();

// True when standard output is not a terminal.
bool stdout_is_file();

// True when standard output is a character device.
bool stdout_is_device();

// True when standard error is a terminal.
bool stderr_is_terminal();

// The rows taken when no terminal tells its size.
inline constexpr int default_screen_rows = 24;

// The rows of standard output when it is a terminal, else of standard
// error, else of the controlling terminal; default_screen_rows when none
// of them tells a size.
int screen_rows();

// Opens /dev/null on standard input, output or error where one is closed, so
// that no file opened later takes its number.
void open_closed_standard_streams();

}  // namespace kws
