// The record of a listing that a worker thread produces: the lines and notes
// of one file, and how the file's search ended, kept for the thread that
// writes to replay in the order one thread would have written them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kws {

class Listing;

// Thrown out of a search that records when the file is no longer wanted or
// its search has ended early: a failure, Ctrl-C, an earlier file's failure,
// the end of the run.
struct SearchStopped {};

// How the search of one file ended.
struct FileEnding {
  enum class Kind : std::uint8_t {
    listed,       // searched to its end
    failed,       // fail(lead)
    failed_on,    // fail_on_file(lead, path, error)
    interrupted,  // Ctrl-C
  };
  Kind kind = Kind::listed;
  std::string lead;
  std::string path;
  int error = 0;
};

// Where a record hands its bytes while a file is searched.
class RecordOutlet {
 public:
  virtual ~RecordOutlet() = default;
  // Takes the bytes recorded so far, leaving `records` empty (its capacity
  // kept); may wait until there is room for them. Throws SearchStopped when
  // the file is no longer wanted.
  virtual void hand_over(std::string& records) = 0;
  // Throws SearchStopped when the file is no longer wanted.
  virtual void check_wanted() = 0;
  // The search has ended early as `ending` tells; SearchStopped is thrown
  // after this returns.
  virtual void stopped(const FileEnding& ending) = 0;
  // Whether the writer waits for these very records: then the lines
  // recorded so far go at once, and a file that is long to search shows its
  // lines as they are found.
  virtual bool wanted_now() { return false; }
};

// Each record: a kind byte, the text's length in four bytes, the text.
inline constexpr char line_record = 'L';
inline constexpr char note_record = 'N';
// Where the search looked whether the reader of the listing has gone: the
// replay looks there too.
inline constexpr char reader_record = 'R';
inline constexpr std::size_t record_head_size = 5;

// Appends one record to `records`.
void add_record(std::string& records, char kind, std::string_view text);

// When the replay looks at the reader of the listing. Looking costs a
// system call, and one thread makes every look in the replay: after the
// first, it looks again only once reader_look_interval has passed. A reader
// that is gone from the start is seen where one thread sees it; one that
// goes later, a moment later, as a slower run would.
class ReaderLooks {
 public:
  bool due();

 private:
  std::chrono::steady_clock::time_point next_{};
  bool looked_ = false;
};
inline constexpr auto reader_look_interval = std::chrono::milliseconds(2);

// Writes the records of `records`, in order, through `listing`.
void replay_records(std::string_view records, Listing& listing,
                    ReaderLooks& looks);

class ListingRecord {
 public:
  // Hands the bytes to `outlet` whenever about `piece_size` have gathered.
  ListingRecord(RecordOutlet& outlet, std::size_t piece_size);

  void line(std::string_view text) {
    add(line_record, text);
    lines_waiting_ = true;
  }
  void note(std::string_view text) {
    add(note_record, text);
    lines_waiting_ = true;
  }
  void check_wanted() {
    add(reader_record, {});
    if (lines_waiting_ && outlet_.wanted_now()) {
      lines_waiting_ = false;
      outlet_.hand_over(records_);
    }
    outlet_.check_wanted();
  }
  [[noreturn]] void fail(std::string_view message);
  [[noreturn]] void fail_on_file(std::string_view lead, std::string_view path,
                                 int error);
  [[noreturn]] void interrupted();

  // The bytes not handed over yet.
  std::string& records() { return records_; }
  // How the last search ended.
  FileEnding& ending() { return ending_; }
  // Readies the record for the next file.
  void start_file();

 private:
  void add(char kind, std::string_view text);
  [[noreturn]] void stop();

  RecordOutlet& outlet_;
  std::size_t piece_size_;
  std::string records_;
  FileEnding ending_;
  bool lines_waiting_ = false;  // `records_` holds a line or a note
};

}  // namespace kws
