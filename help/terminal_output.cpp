// Whole writes to the terminal: short writes continued, EINTR repeated,
// EAGAIN waited out with poll.
#include "terminal_output.h"

#include <unistd.h>

#include <cerrno>

namespace helpview {
namespace {

// Waits without a time limit until fd takes bytes; false when the wait
// itself fails. A signal ends the wait early, which costs one more write.
bool wait_until_writable(int fd, const OutputCalls& calls) {
  pollfd ready{fd, POLLOUT, 0};
  return calls.poll(&ready, 1, -1) >= 0 || errno == EINTR || errno == EAGAIN;
}

}  // namespace

const OutputCalls system_output_calls{::write, ::poll};

bool write_all(int fd, std::string_view data, const OutputCalls& calls) {
  while (!data.empty()) {
    const ssize_t written = calls.write(fd, data.data(), data.size());
    if (written > 0) {
      data.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Retrying at once would spin a whole CPU for as long as the terminal
    // takes nothing, so wait for it; a write of nothing is treated alike.
    if (written == 0 || errno == EAGAIN) {
      if (!wait_until_writable(fd, calls)) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace helpview
