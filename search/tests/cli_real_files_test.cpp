// kws on real text files of the machine: its line numbers are the ones an
// editor shows, as grep's are.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// Whether kws lists every line of the file whole: LF line ends only, no
// line over 98 characters (longer ones are broken), no byte that could
// make it look binary.
bool plain_lf_text(const std::string& bytes) {
  std::size_t line_length = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      line_length = 0;
      continue;
    }
    if (byte == '\r' || byte < 9 || byte >= 128) return false;
    if (++line_length > 98) return false;
  }
  return !bytes.empty();
}

// The numbers before the first ":" of each line.
std::vector<std::string> line_numbers(const std::string& listing,
                                      std::size_t skip_lines) {
  std::vector<std::string> numbers;
  std::istringstream in(listing);
  std::string line;
  for (std::size_t i = 0; std::getline(in, line); ++i) {
    if (i < skip_lines) continue;
    numbers.push_back(line.substr(0, line.find(':')));
  }
  return numbers;
}

TEST(RealFiles, LineNumbersAgreeWithGrep) {
  std::vector<std::string> files = {"/usr/include/stdio.h"};
  const std::filesystem::path licenses = "/usr/share/common-licenses";
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(licenses, error)) {
    files.push_back(entry.path().string());
  }
  TempDir dir;
  int compared = 0;
  for (const std::string& file : files) {
    if (!plain_lf_text(read_file(file))) continue;
    for (const char* word : {"include", "the", "license", "software", "is"}) {
      SCOPED_TRACE(file + ": " + word);
      const RunResult grep = run_command(
          {"/usr/bin/env", "LC_ALL=C", "grep", "-n", "-i", "-F", word, file},
          dir.path());
      const RunResult kws = run_kws({"-l", word, file}, dir.path());
      ASSERT_EQ(kws.exit_code, 0) << kws.err;
      EXPECT_EQ(line_numbers(kws.out, 1), line_numbers(grep.out, 0));
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no plain text file found to compare";
}

}  // namespace
}  // namespace kws::cli
