// ScanBuffer: the bytes of the file being searched as the scan sees them,
// the geometry of its passes and refills, the zero padding behind the data,
// and the only edits the search makes to the bytes in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "read_ahead.h"

namespace kws {

// The bytes a full buffer holds.
inline constexpr std::size_t scan_buffer_size = 28160;
// The bytes at the end of a full buffer that a refill moves to its front:
// the end of the pass that was not scanned yet and the lines before it.
inline constexpr std::size_t carry_over_size = 4096;
// The bytes a refill reads behind the carry-over.
inline constexpr std::size_t refill_size = scan_buffer_size - carry_over_size;
// While more data follows, a pass stops this many bytes before the end of
// the data, so that what a step reads past the pass limit is data.
inline constexpr std::size_t pass_margin = 1000;
// Bytes one block routine of the fast scanner looks at.
inline constexpr std::size_t block_size = 64;
// Zero bytes behind the buffer, which the block routines read.
inline constexpr std::size_t scan_padding = 64;
// How many refills' worth of bytes one read of the file asks for. The
// buffer is a window over a stage that many refills long (about 120 KiB):
// a fifth of the reads that one read a refill would make, each landing on
// a page, and no copy of the bytes after the system's.
inline constexpr std::size_t refills_per_read = 5;

static_assert(carry_over_size < scan_buffer_size,
              "a refill reads new bytes behind the carry-over");
static_assert(pass_margin < carry_over_size,
              "the bytes a pass leaves unscanned are carried over");
// find_stop takes whole blocks up to its limit, so a block may begin at the
// last byte of a full buffer: its other block_size - 1 bytes lie in the
// padding. A routine whose fingerprint probes bytes behind a block takes
// such a block byte by byte where those reads would pass the padding.
static_assert(scan_padding >= block_size - 1,
              "a block that begins at the data's last byte lies in the "
              "padding");

static_assert(refill_size % block_size == 0,
              "each refill moves the buffer's first byte by whole blocks, so "
              "that the block routines' loads keep their alignment");

// What ScanBuffer records while the scan has made no break ahead of it.
inline constexpr std::size_t no_break = static_cast<std::size_t>(-1);

// The buffer of one scan, set up once: scan_buffer_size bytes of data, then
// zero bytes. Every in-place change of the data is one of its named edits.
//
// The bytes are read ahead of the buffer in pieces of refills_per_read
// refills (see ReadAhead), through read(into, size): one read of up to
// `size` bytes that returns how many it put there, 0 only at the end of the
// file or once a read has failed. What the buffer holds after start and
// after each refill is what it held when it read each refill itself; data()
// moves at each refill.
class ScanBuffer {
 public:
  // Forgets the last file and takes the first scan_buffer_size bytes of a
  // file, zero bytes behind them.
  template <typename Read>
  void start(Read&& read) {
    break_cr_ = no_break;
    ahead_.start(read);
    take_window();
  }
  // After a pass that was not the last: moves the carry-over to the front
  // and takes the next refill_size bytes behind it, zero bytes behind them.
  // Positions in the carry-over move down by refill_size.
  template <typename Read>
  void refill(Read&& read) {
    // A break ahead of the scan lies in the carry-over, as the look-ahead
    // never reaches past the data.
    break_cr_ = break_cr_ != no_break && break_cr_ >= refill_size
                    ? break_cr_ - refill_size
                    : no_break;
    ahead_.advance(read);
    take_window();
  }

  // The byte at `at`; behind the data, 0.
  std::uint8_t operator[](std::size_t at) const { return bytes_[at]; }
  // The whole buffer with its padding, for the block routines; until the
  // next start or refill.
  const std::uint8_t* data() const { return bytes_; }
  // The valid bytes.
  std::span<const std::uint8_t> bytes() const { return {bytes_, length_}; }
  // The bytes of the buffer from `start` on, as text; a reader stops at
  // the first line end or zero byte.
  std::string_view text_from(std::size_t start) const {
    return {reinterpret_cast<const char*>(bytes_) + start,
            scan_buffer_size - start};
  }
  // The number of valid bytes at the front.
  std::size_t length() const { return length_; }
  // Where the current pass stops: the end of the data in the last pass,
  // else pass_margin before it.
  std::size_t pass_limit() const { return pass_limit_; }
  // Whether the data reaches the end of the file: the read came up short.
  bool last_pass() const { return length_ < scan_buffer_size; }

  // Makes the NUL byte at `at` a byte 1, which cuts no reported line short.
  void neutralise_nul(std::size_t at) { bytes_[at] = 1; }
  // Breaks an over-long line: the byte at `at` becomes a CR, recorded as
  // the scan's own break, which is no line end of the file.
  void break_at(std::size_t at) {
    bytes_[at] = '\r';
    break_cr_ = at;
  }
  // A break that the scan has made and taken at once: the byte at `at`
  // becomes a CR as in break_at, and no break is left ahead.
  void break_passed(std::size_t at) { bytes_[at] = '\r'; }
  // Whether the scan has made a break that it has not reached yet.
  bool break_ahead() const { return break_cr_ != no_break; }
  // Whether the line end at `at` is the scan's own break; the break counts
  // as reached then.
  bool reach_break(std::size_t at) {
    if (at != break_cr_) return false;
    break_cr_ = no_break;
    return true;
  }
  // Clears bit 7 of the byte at `at` (option h) and returns the byte.
  std::uint8_t strip_bit7(std::size_t at) {
    const auto byte = static_cast<std::uint8_t>(bytes_[at] & 0x7F);
    bytes_[at] = byte;
    return byte;
  }

 private:
  void take_window() {
    bytes_ = ahead_.window();
    length_ = ahead_.length();
    pass_limit_ = last_pass() ? length_ : length_ - pass_margin;
  }

  ReadAhead ahead_{{.size = scan_buffer_size,
                    .step = refill_size,
                    .padding = scan_padding,
                    .steps_per_fill = refills_per_read}};
  std::uint8_t* bytes_ = ahead_.window();
  std::size_t length_ = 0;
  std::size_t pass_limit_ = 0;
  // Where the scan put a CR into an over-long line and has not reached it
  // yet, or no_break. The rest of such a line keeps the line's number.
  std::size_t break_cr_ = no_break;
};

}  // namespace kws
