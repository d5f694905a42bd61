// search_file: opens one found file, skips binary-looking ones and walks its
// bytes in passes through scan_buffer, handing candidates to the matcher.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "and_window.h"
#include "compiled_search.h"
#include "io.h"
#include "matcher.h"
#include "plan_fitting.h"
#include "scan_state.h"
#include "settings.h"
#include "skip_plan.h"
#include "terms.h"

namespace kws {

class Listing;

// Bytes of a file's start that the binary test looks at.
inline constexpr std::size_t binary_test_size = 512;
// More bytes than this in 0-8 or 128-255 make a file look binary.
inline constexpr int binary_byte_limit = 20;

// The bytes of `bytes` that make a file look binary: 0 to 8, and every byte
// of 128 or more that is not part of a well-formed UTF-8 sequence.
int count_binary_bytes(std::span<const std::uint8_t> bytes);

class Scanner {
 public:
  // The search's plan picks the scanner: the reference walks every byte,
  // the others skip ordinary bytes in blocks; both list the same bytes.
  Scanner(const SearchSettings& settings, const CompiledSearch& search,
          Listing& listing, FileSource& file);

  // Searches the file `name` of the directory `path_prefix` names. With a
  // `folder` (FoundFile::folder) it is opened there as its last
  // `entry_length` bytes.
  void search_file(std::string_view path_prefix, std::string_view name,
                   int folder = -1, std::size_t entry_length = 0);

  // The state of the file being (or last) searched; for tests.
  const ScanState& state() const { return *scan_; }
  // The plans in use, as the data of that file chose them; for tests.
  const SkipPlan& plan() const { return plan_; }
  const SkipPlan* rare_plan() const { return fitting_.rare_plan(); }

 private:
  // Resets the per-file state and reads the first block.
  void start_file();
  // True when the first block looks binary.
  bool looks_binary() const;
  // Walks the current pass up to its limit, byte by byte.
  void scan_pass();
  // Walks the current pass up to its limit, skipping in blocks what a byte
  // by byte walk would only step over.
  void scan_pass_fast();
  // Takes the byte at `position` as the byte by byte walk does; returns
  // the position of the next byte to take.
  std::size_t step(std::size_t position);
  // Tries the strings at the candidate `position`; returns the next one.
  std::size_t candidate(std::size_t position);
  // The fast scanner's candidate at `position`, not under option h, which
  // the plan's filter did not pass over; `stop` is what candidate_stop
  // found there. Only the strings that may begin with its byte are tried,
  // and a hit goes to the handler at once.
  std::size_t take_candidate(std::size_t position, int stop);
  // Takes the stop at `position`, a byte that is not ordinary: passes over
  // a candidate the plan rules out, else steps it; returns the next
  // position.
  std::size_t take_stop(std::size_t position);
  // Walks a line from `position`, at or past the break threshold, to the
  // next byte whose look-ahead or class matters, and takes that byte;
  // returns the next position. What the look-ahead found is kept in
  // clear_from_, clear_end_ and look_ended_.
  std::size_t take_long_line(std::size_t position);
  // Makes (position, clear_end_) hold no CR, LF or blank, and either
  // look_ended_ with one of them at clear_end_, or clear_end_ far enough past
  // `position` that the bytes up to clear_end_ - break_look_ahead look at
  // nothing, or the end of the data.
  void look_past(std::size_t position);
  // Forgets what look_past found, after the bytes may have changed.
  void forget_look_ahead() { clear_end_ = 0; }
  // A run of blocks from position, and where it ends: at the pass limit.
  LineBlocks start_run(std::size_t position) const;
  std::size_t run_end() const;
  // Takes whole blocks of ordinary bytes and line ends from `position` on,
  // while no line in them reaches the break threshold, and the line ends
  // before a NUL or candidate (`at_stop` then set); returns where it
  // stopped.
  std::size_t take_line_blocks(std::size_t position, bool& at_stop);
  // From the start or the line end of a line at `position`: takes the
  // lines in which the rare plan finds no candidate, none of which can be
  // listed, up to the line it stops in; returns that line's start, from
  // which every string is tried again.
  std::size_t take_rare_lines(std::size_t position);
  // Handles a line end at `position`; returns the position after it.
  std::size_t line_end(std::size_t position);
  // Makes the line starting at `start` the current one, numbered by
  // line_counter.
  void begin_line(std::size_t start);
  // Breaks an over-long line at the next blank in the look-ahead.
  void break_long_line(std::size_t position);
  // Moves the carry-over to the front and reads the next block.
  void refill();
  // The bytes from the scan's position on, which the plans may be chosen
  // for after a refill.
  std::span<const std::uint8_t> bytes_ahead() const;
  // One read of up to `size` bytes, again after a signal broke it off;
  // returns how many came, 0 at the end of the file or after a failed read,
  // which read_error_ then holds.
  std::size_t read_some(std::uint8_t* into, std::size_t size);

  const SearchSettings& settings_;
  const Tables& tables_;
  // The search's plans as this scanner's own, whose probes and rare plan
  // are chosen for the data of the file being searched.
  PlanFitting fitting_;
  const SkipPlan& plan_;  // fitting_.plan()
  Listing& listing_;
  FileSource& file_;
  AndWindow and_window_;
  HitHandler hits_;
  // slots_by_first_byte of the search's strings, hits_'s.
  const std::array<std::uint16_t, 256>& first_byte_slots_;
  std::unique_ptr<ScanState> scan_;  // set up once, with its stage
  // The older records of line_history are read only by the window mode;
  // the fast scanner's block runs keep them for it alone.
  bool keep_history_ = true;
  WindowState window_;
  std::string path_;
  std::string header_;
  std::size_t scan_position_ = 0;
  // The start of the line that take_rare_lines last stopped in; the scan
  // of that line tries every string.
  std::size_t rare_stop_ = static_cast<std::size_t>(-1);
  std::size_t break_threshold_ = 0;
  // The fast scanner's look-ahead: the bytes after clear_from_ and before
  // clear_end_ hold no CR, LF or blank; look_ended_ says that the byte at
  // clear_end_ is one of them. Holds for positions in
  // [clear_from_, clear_end_).
  std::size_t clear_from_ = 0;
  std::size_t clear_end_ = 0;
  bool look_ended_ = false;
  int read_error_ = 0;  // the error of a failed read of this file, or 0
};

}  // namespace kws
