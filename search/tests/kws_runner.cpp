// Process plumbing for the end-to-end tests: scratch folders, running kws
// with its streams redirected, and readable comparisons of raw bytes.
#include "kws_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kws::cli {

namespace {

// A run that takes longer than this is taken to hang (a pause that waits).
std::chrono::seconds run_deadline{120};

void drain(int fd, std::string& into,
           std::chrono::steady_clock::time_point deadline) {
  char chunk[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

// Redirects one descriptor of the child, or ends the child at once.
void child_redirect(int fd, const char* path, int flags) {
  const int opened = ::open(path, flags, 0600);
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(126);
  ::close(opened);
}

std::string capture_file() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/kws_capture.XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return pattern;
}

}  // namespace

const char* kws_path() {
  // KWS_UNDER_TEST runs the same tests against another build of kws.
  const char* other = std::getenv("KWS_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : KWS_BINARY;
}

std::string read_file(const std::string& path) {
  std::string all;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return all;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return all;
}

void set_run_deadline(std::chrono::seconds limit) { run_deadline = limit; }

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/kws_cli.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  base_ = pattern;
  work_ = base_ + "/w";
  std::filesystem::create_directory(work_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(base_, ignored);
}

std::string TempDir::at(std::string_view rel) const {
  return work_ + "/" + std::string(rel);
}

void TempDir::write(std::string_view rel, std::string_view bytes) const {
  std::ofstream out(at(rel), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + at(rel));
}

void TempDir::make_dir(std::string_view rel) const {
  std::filesystem::create_directories(at(rel));
}

RunResult run_kws(const std::vector<std::string>& args, const std::string& cwd,
                  StdoutKind where, bool stderr_full) {
  std::vector<std::string> command;
  command.reserve(args.size() + 1);
  command.emplace_back(kws_path());
  command.insert(command.end(), args.begin(), args.end());
  return run_command(command, cwd, where, stderr_full);
}

RunResult run_command(const std::vector<std::string>& command,
                      const std::string& cwd, StdoutKind where,
                      bool stderr_full) {
  RunResult result;
  // Captures live outside the work folder, so that "*" never lists them.
  const std::string out_path = capture_file();
  const std::string err_path = capture_file();

  std::vector<std::string> owned = command;
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  if (where == StdoutKind::socket) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipe_fds) != 0) {
      throw std::runtime_error("socketpair failed");
    }
  }
  if (where == StdoutKind::pipe || where == StdoutKind::closed_pipe ||
      where == StdoutKind::nonblocking_pipe) {
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    if (where == StdoutKind::nonblocking_pipe &&
        ::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0) {
      throw std::runtime_error("fcntl failed");
    }
    if (where == StdoutKind::closed_pipe) {
      ::close(pipe_fds[0]);
      pipe_fds[0] = -1;
    }
  }

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // No controlling terminal: a pause must go on by itself.
    ::setsid();
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    child_redirect(0, "/dev/null", O_RDONLY);
    switch (where) {
      case StdoutKind::file:
        child_redirect(1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        break;
      case StdoutKind::pipe:
      case StdoutKind::socket:
      case StdoutKind::closed_pipe:
      case StdoutKind::nonblocking_pipe:
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[1]);
        if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
        break;
      case StdoutKind::dev_null:
        child_redirect(1, "/dev/null", O_WRONLY);
        break;
      case StdoutKind::dev_full:
        child_redirect(1, "/dev/full", O_WRONLY);
        break;
      case StdoutKind::read_only:
        child_redirect(1, out_path.c_str(), O_RDONLY | O_CREAT);
        break;
      case StdoutKind::closed:
        ::close(1);
        break;
    }
    if (stderr_full) {
      child_redirect(2, "/dev/full", O_WRONLY);
    } else {
      child_redirect(2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + run_deadline;
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (where == StdoutKind::nonblocking_pipe) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  if (where == StdoutKind::pipe || where == StdoutKind::socket ||
      where == StdoutKind::nonblocking_pipe) {
    drain(pipe_fds[0], result.out, deadline);
    ::close(pipe_fds[0]);
  }
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  if (where == StdoutKind::file) result.out = read_file(out_path);
  result.err = read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return result;
}

std::string visible(std::string_view bytes) {
  std::string shown;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r') {
      shown += "\\r";
    } else if (b == '\n') {
      shown += "\\n\n";
    } else if (b == '\t') {
      shown += "\\t";
    } else if (b == '\\') {
      shown += "\\\\";
    } else if (b < 32 || b > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      shown += hex;
    } else {
      shown += ch;
    }
  }
  return shown;
}

::testing::AssertionResult same_bytes(std::string_view expected,
                                      std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() &&
         expected[first] == actual[first]) {
    ++first;
  }
  return ::testing::AssertionFailure()
         << "bytes differ from offset " << first << " (expected "
         << expected.size() << " bytes, got " << actual.size() << ")\n"
         << "--- expected ---\n"
         << visible(expected) << "\n--- actual ---\n"
         << visible(actual) << "\n--- end ---";
}

::testing::AssertionResult run_gave(const RunResult& r, std::string_view out,
                                    std::string_view err, int exit_code) {
  ::testing::AssertionResult verdict = ::testing::AssertionSuccess();
  std::ostringstream why;
  bool failed = false;
  if (r.timed_out) {
    why << "the run did not end before the deadline\n";
    failed = true;
  }
  if (r.term_signal != 0) {
    why << "the run was ended by signal " << r.term_signal << "\n";
    failed = true;
  }
  if (r.exit_code != exit_code) {
    why << "exit code: expected " << exit_code << ", got " << r.exit_code
        << "\n";
    failed = true;
  }
  if (const auto o = same_bytes(out, r.out); !o) {
    why << "standard output: " << o.message() << "\n";
    failed = true;
  }
  if (const auto e = same_bytes(err, r.err); !e) {
    why << "standard error: " << e.message() << "\n";
    failed = true;
  }
  if (failed) verdict = ::testing::AssertionFailure() << why.str();
  return verdict;
}

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string all;
  for (const std::string_view line : lines) {
    all += line;
    all += "\r\n";
  }
  return all;
}

std::string golden(std::string_view name) {
  const std::string path =
      std::string(KWS_GOLDEN_DIR) + "/" + std::string(name);
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error("missing golden " + path);
  }
  return read_file(path);
}

std::vector<std::string> dir_order(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

const std::string& usage_text() {
  static const std::string text = golden("usage_text.out");
  return text;
}

std::string searching(std::string_view path) {
  return "+- Searching> " + std::string(path) + "\r\n";
}

}  // namespace kws::cli
