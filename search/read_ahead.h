// ReadAhead: a file read in large pieces into a page-aligned stage that is
// set up once, and shown through a window that moves along the stage, so
// that the bytes are read once into the place where they are scanned.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kws {

// The shape of the window over the stage.
struct WindowShape {
  std::size_t size;     // the bytes the window shows while the file has them
  std::size_t step;     // how far each move takes it along the file
  std::size_t padding;  // the zero bytes behind what it shows
  // How many moves' worth of new bytes one fill of the stage asks for. The
  // stage holds the bytes the window keeps over a move (size - step) and
  // that many steps, so that a full stage serves exactly that many moves.
  std::size_t steps_per_fill;
};

inline constexpr std::size_t stage_alignment = 4096;

// Holds the bytes of one file, read through `read(into, size)`: one read of
// up to `size` bytes, which returns how many it put there, and 0 only at
// the end of the file or once a read has failed.
//
// A read is made only when the window needs bytes that have not been read
// yet, and never again after one that brought nothing: where a failure
// stops the bytes, the window ends as at the end of the file, at the same
// move as when each move read its own bytes. Each read asks for all the
// room left in the stage; in the steady state that room begins a page.
//
// The window shows the file's bytes from step * moves since the start, as
// many as the file has up to `size`, then zero bytes up to `size + padding`
// (bytes read ahead of the window are put aside while it shows zeros in
// their place). Changes to the bytes of the window within its first `size`
// bytes last while the window shows them; the bytes of the stage the window
// leaves behind are gone.
class ReadAhead {
 public:
  explicit ReadAhead(const WindowShape& shape);

  // Starts a file: the window at its first byte.
  template <typename Read>
  void start(Read&& read) {
    begin_file();
    fill(read);
    show();
  }
  // Moves the window one step along the file; past the end of the file it
  // shows nothing.
  template <typename Read>
  void advance(Read&& read) {
    put_back();
    base_ = std::min(base_ + shape_.step, held_);
    if (base_ + shape_.size > held_) {
      // The bytes kept move to the front only when the window would reach
      // past the stage: after a read that came short there is room behind
      // them, and the read that finds the end finds it there.
      if (base_ + shape_.size > capacity_ || base_ == held_) keep_from_base();
      fill(read);
    }
    show();
  }

  // The window's first byte, on a 64-byte line when the step keeps it so.
  std::uint8_t* window() { return stage() + base_; }
  const std::uint8_t* window() const { return stage() + base_; }
  // The file's bytes the window shows.
  std::size_t length() const { return length_; }
  // The bytes of the stage, what one fill asks for at most.
  std::size_t capacity() const { return capacity_; }

 private:
  // Gives the stage's pages back.
  struct Unmap {
    std::size_t bytes;
    void operator()(std::uint8_t* pages) const;
  };

  template <typename Read>
  void fill(Read& read) {
    while (held_ < base_ + shape_.size && !at_end_) {
      const std::size_t got = read(stage() + held_, capacity_ - held_);
      at_end_ = got == 0;
      held_ += got;
      dirty_end_ = std::max(dirty_end_, held_);
    }
  }
  // Forgets the last file.
  void begin_file();
  // Moves the bytes from the window on to the front of the stage.
  void keep_from_base();
  // Sets the window's length and the zero bytes behind it.
  void show();
  // Puts back the bytes read ahead that the zeros behind the window hid.
  void put_back();

  std::uint8_t* stage() { return pages_.get(); }
  const std::uint8_t* stage() const { return pages_.get(); }

  WindowShape shape_;
  std::size_t capacity_;
  // Pages of zero bytes from the system, each touched first where it is
  // needed.
  std::unique_ptr<std::uint8_t, Unmap> pages_;
  std::unique_ptr<std::uint8_t[]> hidden_;  // shape_.padding bytes
  std::size_t hidden_length_ = 0;
  std::size_t base_ = 0;    // where the window begins in the stage
  std::size_t held_ = 0;    // the bytes of the file in the stage
  std::size_t length_ = 0;  // of them, the ones the window shows
  bool at_end_ = false;     // the last read brought nothing
  // The stage holds only zero bytes from here to its end: as the system
  // gave them, or as a short window cleared them, and no read has written
  // there since.
  std::size_t dirty_end_ = 0;
};

}  // namespace kws
