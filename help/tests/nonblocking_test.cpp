// helpview on a terminal opened non-blocking whose reader falls behind: it
// must wait for the terminal rather than spin, and the terminal must get the
// very bytes a blocking terminal gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace helpview {
namespace {

constexpr auto deadline = std::chrono::seconds(20);
// Output that helpview wrote after the keys and the terminal holds unread;
// Linux holds about 4 KiB before it refuses more.
constexpr int much_output = 1024;
// Where the banner leaves the cursor: the whole first screen is out.
constexpr std::string_view banner_end = "\033[24;29H";

// F4 and F10 a hundred times (the professional menu and back), then F10 on
// the main menu: far more output than a terminal holds unread.
std::string many_screen_changes() {
  std::string keys = "xx";
  for (int i = 0; i < 100; ++i) keys += "\033OS\033[21~";
  return keys + "\033[21~";
}

// The scheduler state of a process ('R' running, 'S' sleeping, ...), or 0.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  const std::string line = text.str();
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '\0'
                                                            : line[end + 2];
}

struct TerminalRun {
  std::string output;
  std::optional<int> exit_code;
  bool waited_while_refused = false;
};

// Reads what is there; false once the other side is gone.
bool read_some(int controller, std::string& output) {
  char buffer[4096];
  const ssize_t got = read(controller, buffer, sizeof buffer);
  if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && errno == EINTR);
}

// Runs helpview on a new 80x25 terminal, types the keys once it has drawn
// its first screen, and collects all it writes. With `non_blocking`, the
// terminal is handed over non-blocking and nothing is read until helpview
// sleeps while its output waits.
TerminalRun run_on_terminal(bool non_blocking, const std::string& keys) {
  TerminalRun run;
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const winsize size{25, 80, 0, 0};
  ioctl(controller, TIOCSWINSZ, &size);
  const std::string terminal_name = ptsname(controller);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int terminal = open(terminal_name.c_str(), O_RDWR);
    if (terminal < 0) _exit(120);
    if (non_blocking) {
      fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    }
    dup2(terminal, 0);
    dup2(terminal, 1);
    close(terminal);
    close(controller);
    char locale[] = "LC_ALL=C";
    putenv(locale);
    execl(HELPVIEW_PATH, HELPVIEW_PATH, static_cast<char*>(nullptr));
    _exit(121);
  }
  // The banner comes after raw mode is on, so the keys are not echoed; and
  // all of it is read, so that what is unread later came after the keys.
  while (!run.output.ends_with(banner_end) &&
         read_some(controller, run.output)) {
  }
  EXPECT_EQ(write(controller, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
  if (non_blocking) {
    // Asleep with output unread and keys still to go: waiting for the
    // terminal to take bytes, not retrying at once (which shows as running).
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      int unread = 0;
      if (ioctl(controller, FIONREAD, &unread) == 0 && unread >= much_output &&
          process_state(pid) == 'S') {
        run.waited_while_refused = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  while (read_some(controller, run.output)) {
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  close(controller);
  return run;
}

TEST(NonBlockingTerminal, EveryByteArrivesAndNoCpuIsSpentWaiting) {
  const std::string keys = many_screen_changes();
  const TerminalRun blocking = run_on_terminal(false, keys);
  const TerminalRun non_blocking = run_on_terminal(true, keys);
  EXPECT_EQ(blocking.exit_code, 0);
  EXPECT_EQ(non_blocking.exit_code, 0);
  EXPECT_TRUE(non_blocking.waited_while_refused)
      << "helpview never slept while the terminal refused its output";
  // The closing screen leaves the cursor at the start of row 24.
  const std::string end = "\033[24;1H";
  ASSERT_GE(blocking.output.size(), end.size());
  EXPECT_EQ(blocking.output.substr(blocking.output.size() - end.size()), end);
  EXPECT_EQ(non_blocking.output.size(), blocking.output.size());
  EXPECT_TRUE(non_blocking.output == blocking.output)
      << "the non-blocking terminal got other bytes";
}

}  // namespace
}  // namespace helpview
