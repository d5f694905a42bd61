// Fuzzes the fast scanner against the byte-by-byte one: options, strings
// and file bytes come from the input, and every block routine (portable,
// SSE2, AVX2 where the CPU has it) must write what the reference writes, in
// the same order on both streams. Built with BUILD_FUZZERS.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/scan_tester.h"

namespace {

constexpr std::string_view option_letters = "abcdfhluwt";

// Input: two bytes of options (a bit per letter, the span, where the
// listing goes), a byte giving how many strings, the strings each led by
// its length, then the file.
kws::testing::ScanCase case_from(const std::uint8_t* data, std::size_t size) {
  kws::testing::ScanCase scan_case;
  std::size_t at = 0;
  const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0U; };
  const unsigned letters = next() | next() << 8;
  std::string options = "-";
  for (std::size_t i = 0; i < option_letters.size(); ++i) {
    if ((letters >> i & 1U) != 0) options.push_back(option_letters[i]);
  }
  if ((letters >> 10 & 1U) != 0) options += std::to_string(letters >> 11 & 15U);
  if (options.size() > 1) scan_case.arguments.push_back(options);
  scan_case.stdout_is_file = (letters >> 15 & 1U) == 0;
  const unsigned terms = 1 + next() % 5;
  for (unsigned t = 0; t < terms; ++t) {
    const std::size_t length = 1 + next() % 12;
    std::string term;
    for (std::size_t i = 0; i < length && at < size; ++i) {
      // A NUL cannot stand in a command line.
      const auto byte = static_cast<char>(next());
      term.push_back(byte == 0 ? 'a' : byte);
    }
    scan_case.arguments.push_back(term);
  }
  scan_case.arguments.emplace_back("A.TXT");
  scan_case.files.emplace_back(
      "A.TXT",
      std::string(reinterpret_cast<const char*>(data) + at, size - at));
  return scan_case;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const kws::testing::ScanCase scan_case = case_from(data, size);
  const kws::testing::ScanOutcome expected = kws::testing::run_scan_case(
      scan_case, kws::ScanRoutine::reference, SIZE_MAX);
  for (const kws::ScanRoutine routine : kws::testing::fast_routines()) {
    if (kws::testing::run_scan_case(scan_case, routine, SIZE_MAX) != expected) {
      std::abort();
    }
  }
  return 0;
}
