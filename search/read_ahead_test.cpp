// ReadAhead: the window shows after each move what a buffer that read each
// move's bytes itself would hold, whatever the sizes of the reads beneath;
// reads are made only for bytes the window needs, and a read that brings
// nothing ends the file there. Through the scanner: a file read in pieces,
// broken off by signals or failing part way lists as it does read whole.
#include "read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "scan_buffer.h"
#include "testing/fakes.h"

namespace kws {
namespace {

constexpr WindowShape scan_shape{.size = scan_buffer_size,
                                 .step = refill_size,
                                 .padding = scan_padding,
                                 .steps_per_fill = refills_per_read};
constexpr std::size_t stage_bytes =
    carry_over_size + refills_per_read * refill_size;
constexpr auto whole = static_cast<std::size_t>(-1);

// Byte i of every file here: never 0, and not the mark below.
std::uint8_t byte_at(std::size_t i) {
  return static_cast<std::uint8_t>(i % 251 + 1);
}
constexpr std::uint8_t mark = 0xFF;

// A file of `size` bytes read in pieces of at most `piece`; the read at
// `ends_at` brings nothing, as a read that failed there. Checks that each
// read is for bytes the window needs (`needed_end`, set by the test before
// each move) and that none follows the one that brought nothing.
struct PieceRead {
  std::size_t size;
  std::size_t piece;
  std::size_t ends_at = whole;
  std::size_t offset = 0;
  std::size_t needed_end = 0;
  bool ended = false;
  int reads = 0;
  std::vector<std::uint8_t*> into_at{};
  std::vector<std::size_t> asked{};

  std::size_t operator()(std::uint8_t* into, std::size_t wanted) {
    ++reads;
    into_at.push_back(into);
    asked.push_back(wanted);
    EXPECT_FALSE(ended) << "a read after the end, at " << offset;
    EXPECT_LT(offset, needed_end) << "a read the window did not need";
    if (offset == ends_at) {
      ended = true;
      return 0;
    }
    const std::size_t count =
        std::min({wanted, piece, size - offset, ends_at - offset});
    for (std::size_t i = 0; i < count; ++i) into[i] = byte_at(offset + i);
    offset += count;
    ended = count == 0;
    return count;
  }
};

// Moves the window along a file until it shows its end, checking each
// window against the file's bytes from step * moves, with the marks the
// last window put into the bytes it kept, and zeros behind. Each window
// gets a mark at its first byte (gone at the next move) and at its last
// (kept). Returns the moves made.
std::size_t walk(ReadAhead& ahead, PieceRead& read, std::size_t file_end) {
  std::vector<std::size_t> kept_marks;  // positions in the coming window
  for (std::size_t move = 0;; ++move) {
    read.needed_end = move * refill_size + scan_buffer_size;
    if (move == 0) {
      ahead.start(read);
    } else {
      ahead.advance(read);
    }
    const std::size_t from = move * refill_size;
    const std::size_t length =
        std::min(scan_buffer_size, file_end - std::min(file_end, from));
    EXPECT_EQ(ahead.length(), length) << "move " << move;
    const std::uint8_t* window = ahead.window();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window) % block_size, 0U);
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < length; ++at) {
      const bool marked = std::find(kept_marks.begin(), kept_marks.end(), at) !=
                          kept_marks.end();
      wrong += window[at] != (marked ? mark : byte_at(from + at));
    }
    for (std::size_t at = length; at < scan_buffer_size + scan_padding; ++at) {
      wrong += window[at] != 0;
    }
    EXPECT_EQ(wrong, 0U) << "move " << move << ": bytes differ";
    if (length < scan_buffer_size || wrong != 0) return move;
    ahead.window()[0] = mark;
    ahead.window()[scan_buffer_size - 1] = mark;
    kept_marks = {scan_buffer_size - 1 - refill_size};
  }
}

// File sizes about the edges of the window and of the stage.
const std::size_t sizes[] = {0,
                             1,
                             scan_buffer_size - 1,
                             scan_buffer_size,
                             scan_buffer_size + 1,
                             scan_buffer_size + refill_size,
                             stage_bytes - 1,
                             stage_bytes,
                             stage_bytes + 1,
                             stage_bytes + refill_size,
                             2 * stage_bytes - carry_over_size,
                             3 * stage_bytes + 4093};
// Sizes of the reads beneath: the system's short reads, and whole ones.
const std::size_t pieces[] = {1, 7, 4093, scan_buffer_size, whole};

TEST(ReadAhead, EachMoveShowsTheFilesNextBytesWhateverTheSizesOfTheReads) {
  ReadAhead ahead(scan_shape);
  for (const std::size_t size : sizes) {
    for (const std::size_t piece : pieces) {
      SCOPED_TRACE(::testing::Message()
                   << "a file of " << size << " bytes, reads of " << piece);
      PieceRead read{size, piece};
      const std::size_t moves = walk(ahead, read, size);
      EXPECT_EQ(moves, size < scan_buffer_size
                           ? 0
                           : (size - carry_over_size) / refill_size);
      EXPECT_TRUE(read.ended);
      EXPECT_EQ(read.offset, size);
    }
  }
}

// The stage is set up once and a small file clears only the bytes that
// were read past its end: whatever came before, the window behind a file's
// bytes shows zeros alone.
TEST(ReadAhead, EachFileShowsZerosBehindItsBytesWhateverFileCameBefore) {
  for (const std::size_t before : sizes) {
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(::testing::Message()
                   << "a file of " << size << " bytes after one of " << before);
      ReadAhead ahead(scan_shape);
      PieceRead first{before, whole};
      walk(ahead, first, before);
      // A file that ends in a failure part way, then the one looked at.
      PieceRead failing{before, 4093, before / 2};
      walk(ahead, failing, before / 2);
      PieceRead read{size, whole};
      walk(ahead, read, size);
      EXPECT_EQ(read.offset, size);
    }
  }
}

TEST(ReadAhead, AReadThatBringsNothingEndsTheFileThere) {
  const std::size_t size = 3 * stage_bytes;
  const std::size_t ends[] = {0,
                              5000,
                              scan_buffer_size,
                              stage_bytes - 1,
                              stage_bytes,
                              stage_bytes + 4093,
                              2 * stage_bytes - carry_over_size};
  ReadAhead ahead(scan_shape);
  for (const std::size_t end : ends) {
    for (const std::size_t piece : pieces) {
      SCOPED_TRACE(::testing::Message()
                   << "nothing from " << end << ", reads of " << piece);
      PieceRead read{size, piece, end};
      walk(ahead, read, end);
      EXPECT_TRUE(read.ended);
      EXPECT_EQ(read.offset, end);
    }
  }
}

TEST(ReadAhead, EachReadAsksForTheRoomLeftInThePageAlignedStage) {
  ReadAhead ahead(scan_shape);
  ASSERT_EQ(ahead.capacity(), stage_bytes);
  // A stage, then two stages' worth of refills.
  PieceRead read{3 * stage_bytes - 2 * carry_over_size, whole};
  walk(ahead, read, read.size);
  // The first read fills the stage; each later one asks for the refills
  // behind the carry-over, into a page; the last finds the end.
  ASSERT_EQ(read.asked.size(), 4U);
  EXPECT_EQ(read.asked[0], stage_bytes);
  for (std::size_t i = 0; i < read.asked.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(
        reinterpret_cast<std::uintptr_t>(read.into_at[i]) % stage_alignment,
        0U);
    if (i > 0) {
      EXPECT_EQ(read.asked[i], stage_bytes - carry_over_size);
    }
  }
}

// Lines of many lengths, a few longer than a line may be before the scan
// breaks it, with the search word in every ninth.
std::string varied_lines(std::size_t size) {
  std::string text;
  for (std::size_t line = 1; text.size() < size; ++line) {
    std::string row = std::to_string(line) + (line % 9 == 0 ? " hit" : " x");
    const std::size_t length = line * 37 % 230;
    while (row.size() < length) row += line % 5 == 0 ? "abcdefgh" : "abc def ";
    text += row + "\r\n";
  }
  text.resize(size);
  return text;
}

TEST(ReadAhead, AFileListsAsReadWholeWhateverBreaksItsReads) {
  const std::string text = varied_lines(3 * stage_bytes + 4093);
  struct Fault {
    const char* name;
    std::size_t at;
    int error;
  };
  const Fault faults[] = {
      {"none", whole, 0},
      {"EINTR at a stage's edge", stage_bytes, EINTR},
      {"EINTR in a stage", stage_bytes + 5000, EINTR},
      {"EIO at the first byte", 0, EIO},
      {"EIO in the first window", 5000, EIO},
      {"EIO at a window's edge", scan_buffer_size + refill_size, EIO},
      {"EIO at a stage's edge", stage_bytes, EIO},
      {"EIO past a stage's edge", 2 * stage_bytes + 4093, EIO},
  };
  for (const ScanRoutine routine :
       {ScanRoutine::reference, ScanRoutine::best}) {
    for (const Fault& fault : faults) {
      // What a file that ends where the read failed lists, and the failure.
      testing::FakePlatform cut;
      cut.routine = routine;
      cut.add_file("a.txt",
                   fault.error == EIO ? text.substr(0, fault.at) : text);
      const int cut_code = cut.run({"-l", "hit", "a.txt"});
      ASSERT_EQ(cut_code, 0);
      const std::string failure =
          fault.error == EIO
              ? "\r\n Some read failure: a.txt (Input/output error)"
              : "";
      for (const std::size_t piece : pieces) {
        SCOPED_TRACE(::testing::Message()
                     << fault.name << ", reads of " << piece << ", routine "
                     << static_cast<int>(routine));
        testing::FakePlatform fake;
        fake.routine = routine;
        fake.add_file("a.txt", text);
        fake.file.chunk = piece;
        if (fault.error != 0) fake.file.read_faults[fault.at] = fault.error;
        EXPECT_EQ(fake.run({"-l", "hit", "a.txt"}), failure.empty() ? 0 : 1);
        EXPECT_TRUE(fake.out.text == cut.out.text) << "the listing differs";
        EXPECT_EQ(fake.err.text, failure);
      }
    }
  }
}

}  // namespace
}  // namespace kws
