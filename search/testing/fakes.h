// In-memory twins of the platform interfaces, for unit tests.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "found_file.h"
#include "io.h"
#include "settings.h"
#include "skip_plan.h"

namespace kws::testing {

// Collects written bytes; `flushes` counts the flush calls. With
// `fail_error` set, the write that would take the stream past `fail_after`
// bytes fails with that error, as does every write after it.
class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override;
  void flush() override { ++flushes; }
  int error() const override { return error_; }
  void check_reader() override;

  std::string text;
  int flushes = 0;
  int fail_error = 0;
  std::size_t fail_after = 0;
  bool reader_gone = false;  // check_reader finds the reader gone
  // Above 0: the reader goes at this check_reader, counted from 1.
  int reader_goes_at = 0;
  int reader_checks = 0;

 private:
  int error_ = 0;
};

// Files held in memory, read in chunks of at most `chunk` bytes so tests can
// drive short reads. A path that is not in `files` fails to open with
// ENOENT, one in `open_errors` with its error. A read that starts at an
// offset in `read_faults` fails with its error; EINTR only once there, as
// a signal would break off one read. As a disk's read stops short of a bad
// spot, a read that would run over such an offset, or over `interrupt_at`,
// comes up short there.
class MemoryFile final : public FileSource {
 public:
  bool open(const char* path) override;
  std::size_t read(std::uint8_t* into, std::size_t size) override;
  int error() const override { return error_; }
  void close() override { open_ = false; }

  std::map<std::string, std::string> files;
  std::map<std::string, int> open_errors;
  std::map<std::size_t, int> read_faults;
  // A read that starts at this offset presses Ctrl-C.
  std::size_t interrupt_at = static_cast<std::size_t>(-1);
  std::size_t chunk = static_cast<std::size_t>(-1);
  std::vector<std::string> opened;  // every path asked for, in order
  int reads = 0;                    // read calls, failed ones included

 private:
  // The most bytes a read from the current offset may bring before a
  // planted fault or Ctrl-C.
  std::size_t room_before_plants() const;

  const std::string* current_ = nullptr;
  std::size_t offset_ = 0;
  bool open_ = false;
  int error_ = 0;
};

// Directory listings in given orders, keyed by the path as opened.
class MemoryDirectory final : public DirectoryLister {
 public:
  struct Entry {
    std::string name;
    bool is_regular = true;
    bool is_folder = false;
  };

  bool open(const char* directory) override;
  int error() const override { return error_; }
  const char* next() override;
  void rewind() override { levels_.back().index = 0; }
  bool is_searchable_file(const char* name) override;
  bool is_folder(const char* name) override;
  void close() override;

  std::map<std::string, std::vector<Entry>> directories;
  // Paths whose open fails with this errno value, listed or not.
  std::map<std::string, int> failures;
  // Listed paths that fail with this errno value after their last entry.
  std::map<std::string, int> read_failures;
  std::vector<std::string> opened;
  // The call of next() (counted from 1) that presses Ctrl-C.
  int interrupt_at_call = 0;
  int calls = 0;
  std::size_t most_open = 0;  // the deepest nesting seen

 private:
  struct Level {
    const std::vector<Entry>* entries;
    std::size_t index;
    int end_error;
  };
  const Entry* find(const char* name) const;

  std::vector<Level> levels_;
  int error_ = 0;
};

// Keys for the pause, in order; running out answers as if there were no
// terminal.
class ScriptedKeys final : public PauseKeys {
 public:
  void drop_type_ahead() override { ++drops; }
  int wait_key() override;
  void restore() override { ++restores; }

  std::deque<int> keys;
  int drops = 0;
  int waits = 0;
  int restores = 0;
};

// Thrown by ThrowingEnd so a test sees how the run ended.
struct RunEnded {
  int exit_code;
};

// Ends the run by throwing RunEnded.
class ThrowingEnd final : public RunEnd {
 public:
  [[noreturn]] void end(int exit_code) override { throw RunEnded{exit_code}; }
};

// Records the files a walk hands on, in order.
class RecordedFiles final : public FoundFiles {
 public:
  void take(const FoundFile& file) override;

  std::vector<std::string> prefixes;
  std::vector<std::string> names;
};

// A whole fake platform with its parts.
struct FakePlatform {
  StringSink out;
  StringSink err;
  MemoryFile file;
  MemoryDirectory directory;
  ScriptedKeys keys;
  ThrowingEnd run_end;
  Platform platform{out, err, file, directory, keys, run_end, true, false};
  ScanRoutine routine = ScanRoutine::best;  // the scanner run() uses

  // Puts a regular file into the current directory.
  void add_file(const std::string& name, const std::string& content);
  // Runs kws over `arguments`; returns its exit code however it ended.
  int run(const std::vector<std::string>& arguments);
  // Walks the file specification through search_file_list into `found`,
  // with a listing of `settings` on the fake streams; returns the exit code
  // when the walk ended the run (Ctrl-C), else -1.
  int walk(std::string_view specification, RecordedFiles& found,
           const SearchSettings& settings);
};

// Makes CR and LF visible, for messages on a mismatch.
std::string visible(std::string_view bytes);

}  // namespace kws::testing
