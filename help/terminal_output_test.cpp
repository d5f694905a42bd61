// Whole writes to the terminal under short writes, signals, a non-blocking
// terminal that takes nothing for a while, and a terminal that is gone.
#include "terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace helpview {
namespace {

// What the scripted system calls answer, and what they were asked. A write
// outcome is a byte count or a negated errno; so is a poll outcome (1: the
// terminal takes bytes).
struct Script {
  std::deque<long> writes;
  std::deque<int> polls;
  std::string received;
  std::string log;  // "w<n>" per write of n bytes, "p" per poll
  std::vector<std::string> faults;
};

Script* script = nullptr;
constexpr int scripted_fd = 7;

void log_call(const std::string& call) {
  if (!script->log.empty()) script->log += ' ';
  script->log += call;
}

ssize_t scripted_write(int fd, const void* bytes, std::size_t count) {
  log_call("w" + std::to_string(count));
  if (fd != scripted_fd) script->faults.push_back("write to another fd");
  if (script->writes.empty()) {
    script->faults.push_back("a write beyond the script");
    errno = EIO;
    return -1;
  }
  const long outcome = script->writes.front();
  script->writes.pop_front();
  if (outcome < 0) {
    errno = static_cast<int>(-outcome);
    return -1;
  }
  const auto taken = static_cast<std::size_t>(outcome);
  if (taken > count) script->faults.push_back("script takes too many bytes");
  script->received.append(static_cast<const char*>(bytes),
                          std::min(taken, count));
  return static_cast<ssize_t>(taken);
}

int scripted_poll(pollfd* fds, nfds_t count, int timeout_ms) {
  log_call("p");
  if (count != 1 || fds[0].fd != scripted_fd || fds[0].events != POLLOUT) {
    script->faults.push_back("poll not for POLLOUT on the terminal alone");
  }
  if (timeout_ms != -1) script->faults.push_back("poll with a time limit");
  int outcome = 1;
  if (!script->polls.empty()) {
    outcome = script->polls.front();
    script->polls.pop_front();
  }
  if (outcome < 0) {
    errno = -outcome;
    return -1;
  }
  fds[0].revents = POLLOUT;
  return outcome;
}

constexpr OutputCalls scripted_calls{scripted_write, scripted_poll};

TEST(WriteAll, WaitsOutARefusingTerminalAndStopsWhenItIsGone) {
  struct Case {
    std::string_view name;
    std::vector<long> writes;
    std::vector<int> polls;
    bool whole;           // write_all's answer
    std::size_t arrived;  // bytes the terminal took
    std::string_view log;
  };
  // 16 bytes are written in every case.
  const Case cases[] = {
      {"one write", {16}, {}, true, 16, "w16"},
      {"short writes go on with the rest",
       {10, 1, 5},
       {},
       true,
       16,
       "w16 w6 w5"},
      {"an interrupted write is repeated",
       {-EINTR, 16},
       {},
       true,
       16,
       "w16 w16"},
      // The fault this guards against: EAGAIN was retried at once, and the
      // browser spun a whole CPU while the terminal took nothing.
      {"EAGAIN waits for the terminal, then writes the rest",
       {5, -EAGAIN, 11},
       {},
       true,
       16,
       "w16 w11 p w11"},
      {"EAGAIN again after each wait",
       {-EAGAIN, -EAGAIN, -EAGAIN, 16},
       {},
       true,
       16,
       "w16 p w16 p w16 p w16"},
      {"a wait cut short by a signal",
       {-EAGAIN, -EAGAIN, 16},
       {-EINTR, 1},
       true,
       16,
       "w16 p w16 p w16"},
      {"a write of nothing waits too", {0, 16}, {}, true, 16, "w16 p w16"},
      {"EIO: the terminal is gone", {-EIO}, {}, false, 0, "w16"},
      {"EIO after part was written",
       {4, -EAGAIN, -EIO},
       {},
       false,
       4,
       "w16 w12 p w12"},
      {"any other error", {-EBADF}, {}, false, 0, "w16"},
      {"the wait fails", {-EAGAIN}, {-ENOMEM}, false, 0, "w16 p"},
  };
  const std::string data = "0123456789abcdef";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    Script run{{c.writes.begin(), c.writes.end()},
               {c.polls.begin(), c.polls.end()},
               {},
               {},
               {}};
    script = &run;
    EXPECT_EQ(write_all(scripted_fd, data, scripted_calls), c.whole);
    script = nullptr;
    EXPECT_EQ(run.received, data.substr(0, c.arrived));
    EXPECT_EQ(run.log, c.log);
    EXPECT_TRUE(run.writes.empty()) << "writes left in the script";
    EXPECT_EQ(run.faults, std::vector<std::string>{});
  }
}

TEST(WriteAll, NothingToWriteCallsNothing) {
  Script run;
  script = &run;
  EXPECT_TRUE(write_all(scripted_fd, "", scripted_calls));
  script = nullptr;
  EXPECT_EQ(run.log, "");
}

// Polls until the condition holds; false after ten seconds.
template <typename Condition>
bool wait_until(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(WriteAll, ANonBlockingPipeWithALateReaderGetsEveryByte) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::string data(static_cast<std::size_t>(capacity) * 4 + 123, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>('a' + i % 23);
  }
  bool whole = false;
  std::thread writer([&] { whole = write_all(ends[1], data); });
  // The reader starts only once the pipe is full, so the writer has been
  // refused and is waiting.
  int queued = 0;
  EXPECT_TRUE(wait_until([&] {
    return ioctl(ends[0], FIONREAD, &queued) == 0 && queued >= capacity;
  }));
  std::string received;
  char buffer[4096];
  while (received.size() < data.size()) {
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  writer.join();
  close(ends[0]);
  close(ends[1]);
  EXPECT_TRUE(whole);
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "the bytes arrived changed";
}

TEST(WriteAll, ATerminalWhoseOtherSideClosedFails) {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(grantpt(controller), 0);
  ASSERT_EQ(unlockpt(controller), 0);
  const int terminal =
      open(ptsname(controller), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(terminal, 0);
  EXPECT_TRUE(write_all(terminal, "still there"));
  close(controller);
  EXPECT_FALSE(write_all(terminal, "gone"));
  close(terminal);
}

}  // namespace
}  // namespace helpview
