// Helpers of the benchmarks: generated text files and child runs measured
// with wait4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kws::bench {

// What one child run used.
struct ChildUsage {
  int exit_code = -1;    // -1 when the child did not exit normally
  long peak_kib = 0;     // ru_maxrss: peak resident set, KiB
  double seconds = 0.0;  // wall-clock time of the run
};

// The kws binary built beside the benchmarks.
const char* kws_binary();

// Runs argv[0] (searched in PATH) with stdout to the file out_path, stderr
// and stdin on /dev/null, in a new session so that no pause can wait.
ChildUsage run_child(const std::vector<std::string>& argv,
                     const std::string& out_path);

// Writes a text file of about `bytes` bytes: lines of words from a fixed
// vocabulary, the same for the same seed, with `needle` on every
// `hit_every`-th line (0: never).
void write_text_file(const std::string& path, std::uint64_t bytes,
                     std::uint32_t seed, const std::string& needle,
                     int hit_every);

// A new scratch folder under TMPDIR (or /tmp).
std::string make_scratch_dir();

// Removes the scratch folder and everything in it.
void remove_scratch_dir(const std::string& path);

}  // namespace kws::bench
