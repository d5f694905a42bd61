// When the search looks whether the reader of the listing has gone.
#pragma once

#include <chrono>

namespace kws {

// Looking costs a system call, which a search would otherwise make at each
// refill and after each file: after the first look, the next is due only
// once reader_look_interval has passed. A reader that is gone from the
// start is seen at the first look; one that goes later, a moment later, as
// a slower run would see it.
inline constexpr auto reader_look_interval = std::chrono::milliseconds(2);

class ReaderLooks {
 public:
  bool due() {
    const auto now = std::chrono::steady_clock::now();
    if (looked_ && now < next_) return false;
    looked_ = true;
    next_ = now + reader_look_interval;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point next_{};
  bool looked_ = false;
};

}  // namespace kws
