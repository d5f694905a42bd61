// kws_measure REPORT PROGRAM [ARG]...: runs one command with the standard
// streams it was given, waits for it, and writes to the file REPORT one line:
// the exit code (-1 when it did not exit normally), the wall-clock seconds of
// the run, and its peak resident set in KiB (ru_maxrss from wait4).
//
// The peer benchmark (bench/peers.py) starts every command through this
// program. A child's ru_maxrss includes what its parent had resident when it
// forked, and the harness is far larger than kws; this parent is small, so
// the peak it reports is the command's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() < 3) {
    std::fputs("usage: kws_measure REPORT PROGRAM [ARG]...\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("kws_measure: fork");
    return 2;
  }
  if (pid == 0) {
    ::execvp(args[2], args.subspan(2).data());
    std::perror("kws_measure: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("kws_measure: wait4");
      return 2;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ofstream report(args[1], std::ios::trunc);
  report.precision(9);
  report << exit_code << ' ' << seconds << ' ' << usage.ru_maxrss << '\n';
  return report ? 0 : 2;
}
