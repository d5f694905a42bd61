// Writing the browser's output to the terminal in full, whether the terminal
// blocks on a write or, opened non-blocking, refuses bytes for a while.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace helpview {

// The system calls through which output reaches the terminal: the console
// passes the real ones, a test may pass its own.
struct OutputCalls {
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);
};

// The system's write and poll.
extern const OutputCalls system_output_calls;

// Writes all of `data` to `fd`. A write cut short or interrupted by a signal
// goes on with the rest; one that the terminal refuses for now (EAGAIN on a
// non-blocking terminal) waits until the terminal takes bytes again. False on
// any other failure, EIO when the terminal is gone: the caller breaks off.
bool write_all(int fd, std::string_view data,
               const OutputCalls& calls = system_output_calls);

}  // namespace helpview
