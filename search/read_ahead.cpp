// ReadAhead: large reads into a page-aligned stage, seen through a window.
#include "read_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kws {

namespace {

// The stage's pages, zero bytes, mapped anew for each ReadAhead.
std::uint8_t* map_pages(std::size_t bytes) {
  void* const pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(pages);
}

std::size_t whole_pages(std::size_t bytes) {
  return (bytes + stage_alignment - 1) / stage_alignment * stage_alignment;
}

}  // namespace

void ReadAhead::Unmap::operator()(std::uint8_t* pages) const {
  munmap(pages, bytes);
}

ReadAhead::ReadAhead(const WindowShape& shape)
    : shape_(shape),
      capacity_(shape.size - shape.step + shape.steps_per_fill * shape.step),
      pages_(map_pages(whole_pages(capacity_ + shape.padding)),
             Unmap{whole_pages(capacity_ + shape.padding)}),
      hidden_(std::make_unique<std::uint8_t[]>(shape.padding)) {}

void ReadAhead::begin_file() {
  hidden_length_ = 0;
  base_ = 0;
  held_ = 0;
  length_ = 0;
  at_end_ = false;
}

void ReadAhead::keep_from_base() {
  held_ -= base_;
  std::memmove(stage(), stage() + base_, held_);
  base_ = 0;
}

void ReadAhead::show() {
  length_ = std::min(shape_.size, held_ - base_);
  std::uint8_t* const end = window() + length_;
  if (length_ < shape_.size) {
    // The last bytes of the file: nothing was read behind them, and the
    // window fits in the stage. Behind dirty_end_ the zeros are still
    // there, so a small file clears only what was read past its own end.
    if (dirty_end_ > held_) {
      std::memset(stage() + held_, 0, dirty_end_ - held_);
    }
    dirty_end_ = held_;
    return;
  }
  hidden_length_ = std::min(shape_.padding, held_ - base_ - length_);
  std::memcpy(hidden_.get(), end, hidden_length_);
  std::memset(end, 0, shape_.padding);
}

void ReadAhead::put_back() {
  std::memcpy(window() + length_, hidden_.get(), hidden_length_);
  hidden_length_ = 0;
}

}  // namespace kws
