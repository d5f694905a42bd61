// A file larger than 4 GiB, sparse on disk: text at its start, then zero
// bytes, then hits past the 4 GiB mark that must be listed with their right
// line numbers. Minutes of scanning, so it runs only under the slow label.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "kws_runner.h"

namespace kws::cli {
namespace {

constexpr std::uint64_t four_gib = 4ULL << 30;

bool write_at(int fd, std::uint64_t offset, const std::string& bytes) {
  return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(bytes.size());
}

TEST(BigFile, HitsPastFourGibAreListedWithTheirLineNumbers) {
  TempDir dir;
  // Lines 1 to 20 are text (620 bytes, so the binary test passes); line 21
  // is the long run of zero bytes; lines 22 and 24 hold hits.
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    std::string line = "text line " + std::to_string(i);
    line.resize(29, '.');
    text += line + "\n";
  }
  text.replace(60, 6, "needle");  // on line 3
  const std::string tail = "\nneedle past the mark\nplain\nneedle at the end\n";
  const int fd =
      ::open(dir.at("big.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(write_at(fd, 0, text));
  ASSERT_TRUE(write_at(fd, four_gib + 4000, tail));
  ::close(fd);

  const std::string line3 = text.substr(60, 29);
  set_run_deadline(std::chrono::seconds(3000));
  const RunResult r = run_kws({"-l", "needle", "big.dat"}, dir.path());
  EXPECT_TRUE(run_gave(
      r,
      searching("big.dat") +
          crlf_lines({"3:" + line3.substr(0, 29), "22:needle past the mark",
                      "24:needle at the end"}),
      "", 0));
}

}  // namespace
}  // namespace kws::cli
