// ScanTester: runs one search through every scanner and read size and
// compares what each wrote; a generator of cases aimed at the scan's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skip_plan.h"

namespace kws::testing {

// One search: its command line (the file specification last), the files of
// the current directory, and how the listing meets the screen.
struct ScanCase {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;
  bool stdout_is_file = true;
  std::vector<int> keys;  // answers at the pauses, in order
};

// What a run wrote to both streams, in the order written, and how it ended.
struct ScanOutcome {
  int exit_code = 0;
  std::string transcript;  // each write led by "<1>" or "<2>"
  bool operator==(const ScanOutcome&) const = default;
};

// Runs the case with the scanner `routine`, the files read `chunk` bytes
// at a time.
ScanOutcome run_scan_case(const ScanCase& scan_case, ScanRoutine routine,
                          std::size_t chunk);

// The scanners a case is compared over: every block routine this CPU runs.
std::vector<ScanRoutine> fast_routines();

// The name of a routine, for messages.
const char* routine_name(ScanRoutine routine);

// A small deterministic generator (splitmix64), the same on every machine.
class CaseRandom {
 public:
  explicit CaseRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number in [0, bound).
  std::size_t below(std::size_t bound) {
    return static_cast<std::size_t>(next() % bound);
  }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// A case aimed at the edges of the scan: sizes around the refills, lines
// at the break length and longer than the carry-over, every shape of CR
// and LF, NULs, high bytes, terms at buffer edges, any options.
ScanCase generate_case(CaseRandom& random);

// Prints a case as a C++-like text, for a failure message.
std::string describe(const ScanCase& scan_case);

}  // namespace kws::testing
