// Peak memory (ru_maxrss) of kws runs on a small and on a large file, to
// show that the memory of a run does not grow with its input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

struct Run {
  const char* label;
  std::vector<std::string> args;  // after the program, before the file
  std::string file;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kws::bench;
  const std::uint64_t large_mib =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  const std::string dir = make_scratch_dir();
  const std::string small = dir + "/small.txt";
  const std::string large = dir + "/large.txt";
  const std::string out = dir + "/out.txt";
  write_text_file(small, 4 << 10, 7, "touchdown", 10);
  write_text_file(large, large_mib << 20, 7, "touchdown", 10);

  const std::vector<Run> runs = {
      {"plain, rare hits", {"fumble"}, ""},
      {"plain, hit on every 10th line", {"touchdown"}, ""},
      {"option a, two terms", {"-a", "touchdown", "coach"}, ""},
      {"window of 5 lines", {"-5l", "touchdown", "coach"}, ""},
      {"whole document", {"-d", "touchdown", "zzzz"}, ""},
  };
  std::printf("%-32s %14s %14s %14s\n", "run", "small KiB", "large KiB",
              "large seconds");
  int failures = 0;
  for (const Run& r : runs) {
    long peak[2] = {0, 0};
    double seconds = 0;
    int i = 0;
    for (const std::string* file : {&small, &large}) {
      std::vector<std::string> full = {kws_binary()};
      full.insert(full.end(), r.args.begin(), r.args.end());
      full.push_back(*file);
      const ChildUsage u = run_child(full, out);
      if (u.exit_code != 0) ++failures;
      peak[i++] = u.peak_kib;
      seconds = u.seconds;
    }
    std::printf("%-32s %14ld %14ld %14.2f\n", r.label, peak[0], peak[1],
                seconds);
  }
  std::printf(
      "large file: %llu MiB, small file: 4 KiB\n",
      static_cast<unsigned long long>(std::filesystem::file_size(large) >> 20));
  remove_scratch_dir(dir);
  return failures == 0 ? 0 : 1;
}
