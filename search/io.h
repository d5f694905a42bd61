// The small interfaces through which kws reaches the outside world: output
// streams, files, directories, the keyboard at a pause, and the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kws {

// A stream of output bytes (standard output or standard error).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Queues or writes the bytes. Once a write has failed, the stream takes
  // nothing more.
  virtual void write(std::string_view bytes) = 0;
  // Writes `text`, then `end`: one line of the listing.
  virtual void write_two(std::string_view text, std::string_view end) {
    write(text);
    write(end);
  }
  // Writes out whatever is queued.
  virtual void flush() = 0;
  // The system's error number of the write that failed, or 0.
  virtual int error() const = 0;
  // Looks, without waiting, whether the reader of a pipe or socket has
  // gone; if so, error() tells EPIPE from then on.
  virtual void check_reader() {}
};

// A file opened read-only and read as raw bytes.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // Opens the file for reading; false when it cannot be opened, error()
  // telling why.
  virtual bool open(const char* path) = 0;
  // Opens the entry `name` of the folder that DirectoryLister::folder gave
  // as `folder`, whose whole path is `path`; a `folder` below 0 opens
  // `path`. Opening in the folder spares the system the walk along the path
  // and knows no limit on its length.
  virtual bool open_in(int folder, const char* name, const char* path) {
    (void)folder;
    (void)name;
    return open(path);
  }
  // Reads up to `size` bytes and returns how many; 0 at the end of the file
  // and when the read failed, which error() then tells (EINTR for a read
  // that a signal broke off before it delivered anything).
  virtual std::size_t read(std::uint8_t* into, std::size_t size) = 0;
  // The system's error number of the last open or read, 0 when it worked.
  virtual int error() const = 0;
  // Closes the file; failures are ignored.
  virtual void close() = 0;
};

// Makes more files to read through, one for each worker thread.
class FileSources {
 public:
  virtual ~FileSources() = default;
  virtual std::unique_ptr<FileSource> make() = 0;
};

// How many folders below its starting folder a tree search goes down.
inline constexpr std::size_t max_tree_depth = 100;

// The entries of directories, in each directory's own order. Listings nest:
// opening a directory while others are open starts an inner listing, the
// calls below act on the innermost one, and once it is closed the one around
// it goes on where it was. Up to max_tree_depth + 1 can be open at once.
class DirectoryLister {
 public:
  virtual ~DirectoryLister() = default;
  // Starts listing `directory`; false when it cannot be read, with the
  // reason in `error`.
  virtual bool open(const char* directory) = 0;
  // Starts listing the entry `name` of the open directory, whose whole path
  // is `path`; as open(path), but with no limit on the length of the path.
  virtual bool open_inner(const char* name, const char* path) {
    (void)name;
    return open(path);
  }
  // A handle of the open directory for FileSource::open_in, valid until it
  // is closed; below 0 when there is none.
  virtual int folder() const { return -1; }
  // Why the last `open` or `next` failed, as an errno value; 0 after `next`
  // came to the end of the listing.
  virtual int error() const = 0;
  // The next entry's name, or nullptr at the end or when the directory
  // cannot be read on. The name stays valid until the next call.
  virtual const char* next() = 0;
  // Starts the listing over from its first entry.
  virtual void rewind() = 0;
  // Whether the entry `name` of the open directory is a regular file, links
  // followed, other than the file that receives the listing (searching that
  // one would feed the listing back into itself without end).
  virtual bool is_searchable_file(const char* name) = 0;
  // Whether the entry `name` is a directory itself, not a link to one, and
  // not "." or "..".
  virtual bool is_folder(const char* name) = 0;
  // Ends the listing.
  virtual void close() = 0;
};

// The keyboard as the pause uses it: the controlling terminal, never
// standard input.
class PauseKeys {
 public:
  // What `wait_key` returns when there is no terminal to read from.
  static constexpr int no_terminal = -1;

  virtual ~PauseKeys() = default;
  // Throws away keys typed ahead and readies the terminal for one key.
  virtual void drop_type_ahead() = 0;
  // Waits for one key and returns its byte, or `no_terminal`.
  virtual int wait_key() = 0;
  // Puts the terminal back as it was before the pause, if it was changed.
  virtual void restore() = 0;
};

// How the run ends once it has decided to: the process exits.
class RunEnd {
 public:
  virtual ~RunEnd() = default;
  // Ends the run with `exit_code`; never returns.
  [[noreturn]] virtual void end(int exit_code) = 0;
};

// Everything of the platform that one run uses.
struct Platform {
  ByteSink& out;
  ByteSink& err;
  FileSource& file;
  DirectoryLister& directory;
  PauseKeys& keys;
  RunEnd& run_end;
  // Standard output is not a terminal: the listing counts as going to a
  // file, so it is not paused unless option t copies it to the screen.
  bool stdout_is_file;
  bool stderr_is_terminal;  // standard error is a terminal
  // Standard output is a character device (a terminal, /dev/null, a
  // printer): each line of the listing goes out as it is written.
  bool stdout_is_device = false;
  // The rows of the terminal that shows the listing, read when the run
  // starts; the pause comes after one row less.
  int screen_rows = 25;
  // The threads that search the files of a file list: 1 searches them one
  // after the other on the calling thread; more need `more_files`.
  int threads = 1;
  FileSources* more_files = nullptr;
};

}  // namespace kws
