// Throughput of kws against grep -F -i on one generated text file; each
// iteration is one whole run of the program, file read from the page cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace kws::bench {
namespace {

// The generated file, made once per run of the benchmark program.
struct Corpus {
  std::string dir;
  std::string text;
  std::string out;
  std::uint64_t bytes = 0;

  Corpus() {
    const char* mib = std::getenv("KWS_BENCH_MIB");
    const std::uint64_t size =
        (mib != nullptr ? std::strtoull(mib, nullptr, 10) : 64) << 20;
    dir = make_scratch_dir();
    text = dir + "/corpus.txt";
    out = dir + "/out.txt";
    write_text_file(text, size, 12345, "Touchdown", 5000);
    bytes = std::filesystem::file_size(text);
  }
  ~Corpus() { remove_scratch_dir(dir); }
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

void run_each(benchmark::State& state, const std::vector<std::string>& argv) {
  Corpus& c = corpus();
  std::vector<std::string> full = argv;
  full.push_back(c.text);
  for (auto _ : state) {
    const ChildUsage u = run_child(full, c.out);
    if (u.exit_code > 1) state.SkipWithError("the program failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(c.bytes));
}

void kws_rare_word(benchmark::State& s) {
  run_each(s, {kws_binary(), "touchdown"});
}
void grep_rare_word(benchmark::State& s) {
  run_each(s, {"grep", "-F", "-i", "touchdown"});
}
void kws_three_words(benchmark::State& s) {
  run_each(s, {kws_binary(), "touchdown/fumble/safety"});
}
void grep_three_words(benchmark::State& s) {
  run_each(s, {"grep", "-F", "-i", "-e", "touchdown", "-e", "fumble", "-e",
               "safety"});
}
void kws_common_word(benchmark::State& s) {
  run_each(s, {kws_binary(), "coach"});
}
void grep_common_word(benchmark::State& s) {
  run_each(s, {"grep", "-F", "-i", "coach"});
}
void kws_and_window(benchmark::State& s) {
  run_each(s, {kws_binary(), "-5", "coach", "touchdown"});
}

BENCHMARK(kws_rare_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(grep_rare_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kws_three_words)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(grep_three_words)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kws_common_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(grep_common_word)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kws_and_window)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kws::bench

BENCHMARK_MAIN();
