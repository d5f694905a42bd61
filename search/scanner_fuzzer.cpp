// Fuzzes the scan in all its modes: options, terms and file bytes come from
// the fuzz input, and the run over two files of those bytes must list the
// same (standard output, standard error, exit code) whatever the size of the
// reads that bring the file in, and whichever scanner runs.
//
// Input layout: two bytes of option bits, one byte of window span, one byte
// of repeats, one byte of read size, then up to four terms each ended by a
// NUL byte (an empty term ends the list early), then the file's bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace kws {
namespace {

// The option letters, in the order of their bits.
constexpr std::string_view option_letters = "abcdfhlptuw";
constexpr std::size_t header_size = 5;
constexpr std::size_t most_terms = 4;
// The file is the body repeated, so that short inputs still reach past the
// scan buffer's blocks and carry-over.
constexpr std::size_t most_repeats = 32;
constexpr std::size_t largest_file = std::size_t{128} * 1024;
constexpr std::size_t largest_short_read = 16;
constexpr std::size_t whole_reads = static_cast<std::size_t>(-1);

void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// One search, as the fuzz input describes it.
struct ScanInput {
  std::vector<std::string> arguments;  // options, terms, file specification
  std::string file;
  std::size_t short_read = 1;
};

// What a run shows its user.
struct ScanListing {
  std::string out;
  std::string err;
  int exit_code = 0;

  friend bool operator==(const ScanListing&, const ScanListing&) = default;
};

// How one run of the input is carried out.
struct ScanConfiguration {
  std::size_t read_size = whole_reads;
  ScanRoutine routine = ScanRoutine::best;
};

std::string option_argument(std::uint8_t low, std::uint8_t high,
                            std::uint8_t span) {
  const unsigned bits = low | (static_cast<unsigned>(high) << 8);
  std::string option = "-";
  for (std::size_t i = 0; i < option_letters.size(); ++i) {
    if ((bits >> i) & 1U) option += option_letters[i];
  }
  // 0 leaves the span unset; up to 19, so that spans past 15 are cut down.
  if (span % 20 != 0) option += std::to_string(span % 20);
  return option == "-" ? std::string() : option;
}

ScanInput read_input(std::string_view bytes) {
  ScanInput input;
  if (bytes.size() < header_size) return input;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
  };
  std::string option = option_argument(byte(0), byte(1), byte(2));
  const std::size_t repeats = 1 + byte(3) % most_repeats;
  input.short_read = 1 + byte(4) % largest_short_read;
  bytes.remove_prefix(header_size);
  if (!option.empty()) input.arguments.push_back(option);
  for (std::size_t term = 0; term < most_terms; ++term) {
    const std::size_t end = bytes.find('\0');
    if (end == 0 || end == std::string_view::npos) break;
    input.arguments.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  if (!bytes.empty() && bytes.front() == '\0') bytes.remove_prefix(1);
  input.arguments.emplace_back("*.txt");
  for (std::size_t i = 0;
       i < repeats && input.file.size() + bytes.size() <= largest_file; ++i) {
    input.file.append(bytes);
  }
  return input;
}

// Runs the input once in the given configuration and returns what the user
// would see.
ScanListing run_one_configuration(const ScanInput& input,
                                  const ScanConfiguration& configuration) {
  testing::FakePlatform fake;
  fake.add_file("first.txt", input.file);
  fake.add_file("second.txt", input.file);
  fake.file.chunk = configuration.read_size;
  fake.routine = configuration.routine;
  ScanListing listing;
  listing.exit_code = fake.run(input.arguments);
  listing.out = std::move(fake.out.text);
  listing.err = std::move(fake.err.text);
  return listing;
}

void fuzz_scan(std::string_view bytes) {
  const ScanInput input = read_input(bytes);
  if (input.arguments.empty()) return;
  const ScanListing whole =
      run_one_configuration(input, {whole_reads, ScanRoutine::reference});
  check(whole.exit_code == 0 || whole.exit_code == 1,
        "the run ends with 0 or 1");
  const ScanListing chopped =
      run_one_configuration(input, {input.short_read, ScanRoutine::reference});
  check(chopped == whole, "short reads list what whole reads list");
  const ScanListing fast = run_one_configuration(input, {whole_reads});
  check(fast == whole, "the fast scanner lists what the reference lists");
  const ScanListing fast_chopped =
      run_one_configuration(input, {input.short_read});
  check(fast_chopped == whole, "so it does with short reads");
}

}  // namespace
}  // namespace kws

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kws::fuzz_scan(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
