// What the user gets when the platform fails: reads broken off or failing,
// files gone before they are opened, output streams that refuse bytes, and
// Ctrl-C at the edges of a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "listing.h"
#include "testing/fakes.h"

namespace kws {
namespace {

// 1000 lines of 64 bytes, each with a hit at its start: the reads are
// 0-28160 (lines 1-440), 28160-52224 and the last one from 52224.
constexpr int line_count = 1000;
constexpr std::size_t line_size = 64;
constexpr std::size_t middle_block = 28160;
constexpr std::size_t last_block = 28160 + 24064;

std::string numbered_lines() {
  std::string text;
  for (int i = 1; i <= line_count; ++i) {
    std::string line = "hit " + std::to_string(i) + " ";
    line.resize(line_size - 2, '.');
    text += line + "\r\n";
  }
  return text;
}

// The listing of lines first to last of numbered_lines(), with option l.
std::string listed(int first, int last) {
  std::string out;
  const std::string text = numbered_lines();
  for (int i = first; i <= last; ++i) {
    out += std::to_string(i) + ":" +
           text.substr(static_cast<std::size_t>(i - 1) * line_size,
                       line_size - 2) +
           "\r\n";
  }
  return out;
}

const std::string header_a = "+- Searching> a.txt\r\n";
const std::string header_b = "+- Searching> b.txt\r\n";

struct Fault {
  const char* name;
  std::function<void(testing::FakePlatform&)> inject;
  std::string out;
  std::string err;
  int exit_code;
  bool b_opened;  // whether the run went on to the second file
};

TEST(Faults, EachFaultAndWhatTheUserGets) {
  const std::string whole =
      header_a + listed(1, line_count) + header_b + "1:hit\r\n";
  const auto read_fault = [](std::size_t offset, int error) {
    return [=](testing::FakePlatform& fake) {
      fake.file.read_faults[offset] = error;
    };
  };
  const auto stdout_fails = [](std::size_t after, int error) {
    return [=](testing::FakePlatform& fake) {
      fake.out.fail_error = error;
      fake.out.fail_after = after;
    };
  };
  const Fault faults[] = {
      {"no fault", [](testing::FakePlatform&) {}, whole, "", 0, true},
      // A read a signal broke off is read again.
      {"EINTR at the first block", read_fault(0, EINTR), whole, "", 0, true},
      {"EINTR at a middle block", read_fault(middle_block, EINTR), whole, "", 0,
       true},
      {"EINTR at the last block", read_fault(last_block, EINTR), whole, "", 0,
       true},
      // A failed read used to be taken for the end of the file.
      {"EIO in the middle of a file", read_fault(middle_block, EIO),
       header_a + listed(1, 440),
       "\r\n Some read failure: a.txt (Input/output error)", 1, false},
      {"EIO at the first read", read_fault(0, EIO), header_a,
       "\r\n Some read failure: a.txt (Input/output error)", 1, false},
      // A read failure in a file that the binary test then skipped used to
      // be dropped: the run went on and ended with 0.
      {"EIO after the first bytes of a file that looks binary",
       [](testing::FakePlatform& fake) {
         fake.file.files["a.txt"] = std::string(600, '\x01') + "hit\r\n";
         fake.file.chunk = 512;
         fake.file.read_faults[512] = EIO;
       },
       header_a + "Hex file skipped\r\n",
       "\r\n Some read failure: a.txt (Input/output error)", 1, false},
      // Gone or made unreadable between the listing and the opening.
      {"a file gone before it is opened",
       [](testing::FakePlatform& fake) { fake.file.files.erase("a.txt"); }, "",
       "\r\n Some open failure: a.txt (No such file or directory)", 1, false},
      {"a file made unreadable",
       [](testing::FakePlatform& fake) {
         fake.file.open_errors["a.txt"] = EACCES;
       },
       "", "\r\n Some open failure: a.txt (Permission denied)", 1, false},
      // Standard output refusing bytes.
      {"the reader of the listing gone", stdout_fails(header_a.size(), EPIPE),
       header_a, "", 0, false},
      {"no space for the listing", stdout_fails(header_a.size(), ENOSPC),
       header_a, "kws: cannot write the listing: No space left on device\r\n",
       1, false},
      {"an I/O error on the listing", stdout_fails(header_a.size(), EIO),
       header_a, "kws: cannot write the listing: Input/output error\r\n", 1,
       false},
      // Looked for at every refill: the first pass lists lines 1 to 425.
      {"a pipe whose reader has gone",
       [](testing::FakePlatform& fake) { fake.out.reader_gone = true; },
       header_a + listed(1, 425), "", 0, false},
      // After a small file the scan looks at the reader at most every few
      // milliseconds, but always before a failure: a reader gone since the
      // first look ends the run quietly, not with the failure's message.
      {"a reader gone before a file that cannot be opened",
       [](testing::FakePlatform& fake) {
         fake.file.files["a.txt"] = "hit\r\n";
         fake.file.open_errors["b.txt"] = EACCES;
         fake.out.reader_goes_at = 2;
       },
       header_a + "1:hit\r\n", "", 0, true},
      // Standard error refusing bytes changes nothing.
      {"standard error failing",
       [](testing::FakePlatform& fake) { fake.err.fail_error = EIO; }, whole,
       "", 0, true},
      // Ctrl-C: what was listed before it is complete.
      {"Ctrl-C during the last block",
       [](testing::FakePlatform& fake) { fake.file.interrupt_at = last_block; },
       header_a + listed(1, 801), "", 1, false},
      {"Ctrl-C between two files",
       [](testing::FakePlatform& fake) {
         fake.directory.interrupt_at_call = 2;
       },
       header_a + listed(1, line_count), "", 1, false},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    testing::FakePlatform fake;
    fake.add_file("a.txt", numbered_lines());
    fake.add_file("b.txt", "hit\r\n");
    f.inject(fake);
    const int code = fake.run({"-l", "hit", "*.txt"});
    interrupt_requested = 0;
    EXPECT_EQ(code, f.exit_code);
    EXPECT_EQ(fake.err.text, f.err) << testing::visible(fake.err.text);
    if (f.out.size() < 2000) {
      EXPECT_EQ(fake.out.text, f.out) << testing::visible(fake.out.text);
    } else {
      EXPECT_TRUE(fake.out.text == f.out) << "the listing differs";
    }
    const bool b_opened = fake.file.opened.size() == 2;
    EXPECT_EQ(b_opened, f.b_opened);
  }
}

// In a tree search the header of a file waits for its first listed line; a
// failure that ends the run on a file that has listed nothing writes no
// header, and its message names the file's whole path. Rows: the listing
// before -> now.
TEST(Faults, InATreeTheFailureNamesTheFileWithoutItsHeader) {
  struct Case {
    const char* name;
    std::function<void(testing::FakePlatform&)> inject;
    std::string out;
    std::string err;
  };
  const std::string header_a_in_tree = "+- Searching> t/sub/a.txt\r\n";
  const Case cases[] = {
      {"EIO at the first read: the header -> nothing",
       [](testing::FakePlatform& fake) { fake.file.read_faults[0] = EIO; }, "",
       "\r\n Some read failure: t/sub/a.txt (Input/output error)"},
      {"EIO in the middle: the header and lines -> the same",
       [](testing::FakePlatform& fake) {
         fake.file.read_faults[middle_block] = EIO;
       },
       header_a_in_tree + listed(1, 440),
       "\r\n Some read failure: t/sub/a.txt (Input/output error)"},
      {"a file that cannot be opened: nothing -> nothing",
       [](testing::FakePlatform& fake) {
         fake.file.open_errors["t/sub/a.txt"] = EACCES;
       },
       "", "\r\n Some open failure: t/sub/a.txt (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.directory.directories["t/"] = {{"sub", false, true}};
    fake.directory.directories["t/sub"] = {{"a.txt", true}, {"b.txt", true}};
    fake.file.files["t/sub/a.txt"] = numbered_lines();
    fake.file.files["t/sub/b.txt"] = "hit\r\n";
    c.inject(fake);
    EXPECT_EQ(fake.run({"-l", "hit", "t/**"}), 1);
    EXPECT_EQ(fake.err.text, c.err) << testing::visible(fake.err.text);
    EXPECT_TRUE(fake.out.text == c.out) << testing::visible(fake.out.text);
    EXPECT_EQ(fake.file.opened, std::vector<std::string>{"t/sub/a.txt"});
  }
}

TEST(Faults, ShortReadsOfEverySizeLeaveTheListingAsItIs) {
  testing::FakePlatform whole;
  whole.add_file("a.txt", numbered_lines());
  ASSERT_EQ(whole.run({"-l", "hit", "a.txt"}), 0);
  for (std::size_t chunk = 1; chunk <= 16; ++chunk) {
    SCOPED_TRACE(chunk);
    testing::FakePlatform fake;
    fake.file.chunk = chunk;
    fake.add_file("a.txt", numbered_lines());
    EXPECT_EQ(fake.run({"-l", "hit", "a.txt"}), 0);
    EXPECT_TRUE(fake.out.text == whole.out.text);
  }
}

}  // namespace
}  // namespace kws
