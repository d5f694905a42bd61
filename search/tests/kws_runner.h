// Runs the built kws as a user would: in a scratch folder, with no terminal,
// and captures both streams and the exit status for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kws::cli {

// Where the standard output of a run goes.
enum class StdoutKind {
  file,         // a regular file, read back afterwards
  pipe,         // a pipe that the test drains
  socket,       // a stream socket that the test drains
  dev_null,     // the null device, a character device; nothing is kept
  closed_pipe,  // a pipe whose read end is closed: every write fails
  dev_full,     // /dev/full: a character device on which every write fails
  read_only,    // a regular file opened for reading only: writes fail
  // A non-blocking pipe that the test drains only after a while, so that it
  // is full and refuses bytes (EAGAIN) for a time.
  nonblocking_pipe,
  closed,  // descriptor 1 closed
};

// What one run of kws left behind.
struct RunResult {
  std::string out;         // standard output bytes (empty for devices)
  std::string err;         // standard error bytes
  int exit_code = -1;      // exit status, -1 when the run did not exit
  int term_signal = 0;     // the signal that ended the run, 0 for none
  bool timed_out = false;  // killed after the deadline
};

// A scratch folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder in which kws runs; captured streams live outside it.
  const std::string& path() const { return work_; }
  // The folder that holds the work folder.
  const std::string& base() const { return base_; }
  // The full path of a name inside the work folder.
  std::string at(std::string_view rel) const;
  // Writes a file (creating nothing but the file itself) with these bytes.
  void write(std::string_view rel, std::string_view bytes) const;
  // Makes a folder inside the work folder.
  void make_dir(std::string_view rel) const;

 private:
  std::string base_;
  std::string work_;
};

// Runs kws with these arguments in folder cwd, standard input from
// /dev/null, in a new session without a controlling terminal; standard error
// to a file that is read back, or to /dev/full with `stderr_full`.
RunResult run_kws(const std::vector<std::string>& args, const std::string& cwd,
                  StdoutKind where = StdoutKind::file,
                  bool stderr_full = false);

// Runs another command (its path first) the same way.
RunResult run_command(const std::vector<std::string>& command,
                      const std::string& cwd,
                      StdoutKind where = StdoutKind::file,
                      bool stderr_full = false);

// Changes how long a run may take before it is killed (120 s at first).
void set_run_deadline(std::chrono::seconds limit);

// The path of the kws binary under test.
const char* kws_path();

// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

// The bytes with CR, LF, TAB and bytes outside printable ASCII spelled out.
std::string visible(std::string_view bytes);

// Success when both byte strings are equal; else both sides, made visible.
::testing::AssertionResult same_bytes(std::string_view expected,
                                      std::string_view actual);

// Checks all three results of a run at once.
::testing::AssertionResult run_gave(const RunResult& r, std::string_view out,
                                    std::string_view err, int exit_code);

// Each text followed by CR LF, concatenated: the shape of a listing.
std::string crlf_lines(std::initializer_list<std::string_view> lines);

// Reads a golden file of search/tests/golden.
std::string golden(std::string_view name);

// The names in a folder in the order the directory itself gives them.
std::vector<std::string> dir_order(const std::string& dir);

// The text kws shows on standard error for every rejected command line.
const std::string& usage_text();

// The per-file header line, CR LF included.
std::string searching(std::string_view path);

}  // namespace kws::cli
