// Child runs measured with wait4, and reproducible generated text.
#include "bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kws::bench {

const char* kws_binary() { return KWS_BENCH_BINARY; }

ChildUsage run_child(const std::vector<std::string>& argv,
                     const std::string& out_path) {
  std::vector<std::string> owned = argv;
  std::vector<char*> args;
  for (std::string& a : owned) args.push_back(a.data());
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int out_fd =
        ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd < 0 || out_fd < 0) ::_exit(126);
    ::dup2(null_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(null_fd, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
  }
  ChildUsage result;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.peak_kib = usage.ru_maxrss;
  return result;
}

void write_text_file(const std::string& path, std::uint64_t bytes,
                     std::uint32_t seed, const std::string& needle,
                     int hit_every) {
  static constexpr std::array<const char*, 24> words = {
      "season", "record", "yards",   "passing", "rushing", "coach",
      "league", "title",  "bowl",    "eastern", "western", "division",
      "game",   "score",  "quarter", "kick",    "punt",    "field",
      "goal",   "team",   "player",  "college", "the",     "of"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint32_t state = seed;
  std::uint64_t written = 0;
  std::string line;
  for (int n = 1; written < bytes; ++n) {
    line.clear();
    const int count = 6 + static_cast<int>(state % 9);
    for (int w = 0; w < count; ++w) {
      state = state * 1664525u + 1013904223u;
      if (w > 0) line += ' ';
      line += words[(state >> 16) % words.size()];
    }
    if (hit_every > 0 && n % hit_every == 0) line += " " + needle;
    line += "\r\n";
    out << line;
    written += line.size();
  }
}

std::string make_scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/kws_bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

void remove_scratch_dir(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace kws::bench
