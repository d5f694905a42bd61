// Line formats, the row count and pause, the screen copy and Ctrl-C.
#include "listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/fakes.h"

namespace kws {
namespace {

SearchSettings on_screen() { return SearchSettings{}; }

SearchSettings to_file(bool tee) {
  SearchSettings settings;
  settings.output_is_file = 1;
  settings.tee_to_screen = tee ? 1 : 0;
  return settings;
}

// The search glances at the reader at every refill and after every file:
// the descriptor is looked at first at once, then at most once an interval.
TEST(Listing, GlancesLookAtTheReaderFirstAtOnceThenAtIntervals) {
  testing::FakePlatform fake;
  const SearchSettings settings = to_file(false);
  Listing listing(settings, fake.platform);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) listing.glance_at_reader();
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(fake.out.reader_checks, 1);
  // However slowly the loop ran, no more than one look an interval.
  EXPECT_LE(fake.out.reader_checks, 1 + spent / reader_look_interval);
  const int before = fake.out.reader_checks;
  std::this_thread::sleep_for(reader_look_interval);
  listing.glance_at_reader();
  EXPECT_EQ(fake.out.reader_checks, before + 1);
  // A direct check always looks.
  listing.check_reader();
  EXPECT_EQ(fake.out.reader_checks, before + 2);
}

TEST(Listing, ReportedLineFormats) {
  struct Case {
    const char* name;
    bool unix_style, numbers, strip;
    std::string text;
    std::uint64_t line;
    std::string out;
  };
  const Case cases[] = {
      {"plain", false, false, false, "text", 12, "text\r\n"},
      {"numbered", false, true, false, "text", 12, "12:text\r\n"},
      {"unix", true, false, false, "text", 12, "NOTES.TXT:text\r\n"},
      {"unix numbered", true, true, false, "text", 12, "NOTES.TXT:12:text\r\n"},
      {"big number", false, true, false, "t", 4294967301ULL,
       "4294967301:t\r\n"},
      {"79 characters kept", false, false, false, std::string(100, 'x'), 1,
       std::string(79, 'x') + "\r\n"},
      {"stops at CR", false, false, false, "ab\rcd", 1, "ab\r\n"},
      {"stops at LF", false, false, false, "ab\ncd", 1, "ab\r\n"},
      {"stops at NUL", false, false, false, std::string("ab\0cd", 5), 1,
       "ab\r\n"},
      {"strip everything", true, true, true, "\xE3\xE1\xF4", 7,
       "NOTES.TXT:7:cat\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    SearchSettings settings = to_file(false);
    settings.unix_style = c.unix_style;
    settings.line_numbers = c.numbers;
    settings.strip_high_bit = c.strip;
    Listing listing(settings, fake.platform);
    listing.set_file_prefix(c.unix_style ? "NOTES.TXT:" : "");
    listing.report_line(c.text, c.line);
    EXPECT_EQ(fake.out.text, c.out);
  }
}

TEST(Listing, StripClearsTheFileNameToo) {
  testing::FakePlatform fake;
  SearchSettings settings = to_file(false);
  settings.strip_high_bit = 1;
  Listing listing(settings, fake.platform);
  listing.set_file_prefix("\xC1.TXT:");
  listing.report_line("x", 1);
  EXPECT_EQ(fake.out.text, "A.TXT:x\r\n");
}

TEST(Listing, PausesBeforeTheTwentyFifthRow) {
  testing::FakePlatform fake;
  fake.keys.keys = {'x', ' '};
  const SearchSettings settings = on_screen();
  Listing listing(settings, fake.platform);
  for (int i = 1; i <= 49; ++i) listing.emit_line(std::to_string(i));
  EXPECT_EQ(fake.keys.waits, 2);
  EXPECT_EQ(fake.keys.drops, 2);
  EXPECT_EQ(fake.err.text, "-- More --\r\n-- More --\r\n");
  EXPECT_EQ(listing.page_rows(), 1);
  // Every line went out before the pause that followed it.
  EXPECT_GE(fake.out.flushes, 49);
}

// A screenful is one row less than the terminal has. Rows: how many lines
// were listed before the first pause -> how many now.
TEST(Listing, AScreenfulIsTheTerminalsHeightLessOne) {
  struct Case {
    const char* name;
    int screen_rows;
    std::size_t length;  // of each line
    int lines_before_pause;
  };
  const Case cases[] = {
      {"25 rows: 24 -> 24", 25, 1, 24},
      {"24 rows: 24 -> 23", 24, 1, 23},
      {"50 rows: 24 -> 49", 50, 1, 49},
      {"50 rows, lines of two rows: 12 -> 25", 50, 81, 25},
      {"24 rows, lines of two rows: 12 -> 12", 24, 81, 12},
      {"2 rows: 24 -> 1", 2, 1, 1},
      {"1 row: 24 -> 1", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool notes : {false, true}) {
      SCOPED_TRACE(notes ? "notes on standard error" : "listed lines");
      testing::FakePlatform fake;
      fake.platform.screen_rows = c.screen_rows;
      fake.platform.stderr_is_terminal = true;
      const SearchSettings settings = on_screen();
      Listing listing(settings, fake.platform);
      const std::string line(c.length, 'x');
      int lines = 0;
      while (fake.keys.waits == 0 && lines < 100) {
        if (notes) {
          listing.note(line);
        } else {
          listing.emit_line(line);
        }
        ++lines;
      }
      EXPECT_EQ(lines - 1, c.lines_before_pause);
    }
  }
}

TEST(Listing, ScreenfulEndingOnRowTwentyFourDoesNotPause) {
  testing::FakePlatform fake;
  const SearchSettings settings = on_screen();
  Listing listing(settings, fake.platform);
  for (int i = 1; i <= 24; ++i) listing.emit_line("x");
  EXPECT_EQ(fake.keys.waits, 0);
  EXPECT_EQ(fake.err.text, "");
}

TEST(Listing, LongLinesTakeTwoRows) {
  struct Case {
    std::size_t length;
    int lines_before_pause;
  };
  const Case cases[] = {{80, 24}, {81, 12}, {160, 12}, {161, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    testing::FakePlatform fake;
    const SearchSettings settings = on_screen();
    Listing listing(settings, fake.platform);
    int lines = 0;
    while (fake.keys.waits == 0) {
      listing.emit_line(std::string(c.length, 'x'));
      ++lines;
    }
    EXPECT_EQ(lines - 1, c.lines_before_pause);
  }
}

TEST(Listing, ScreenCopyOnlyWhenTheListingGoesToAFile) {
  struct Case {
    const char* name;
    SearchSettings settings;
    std::string err;
    int waits;
  };
  const std::string copy_with_pause = [] {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "line\r\n";
    return text + "-- More --\r\nline\r\n";
  }();
  const Case cases[] = {
      {"file without t", to_file(false), "", 0},
      {"file with t", to_file(true), copy_with_pause, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    Listing listing(c.settings, fake.platform);
    for (int i = 0; i < 25; ++i) listing.emit_line("line");
    EXPECT_EQ(fake.err.text, c.err);
    EXPECT_EQ(fake.keys.waits, c.waits);
    std::string all;
    for (int i = 0; i < 25; ++i) all += "line\r\n";
    EXPECT_EQ(fake.out.text, all);
  }
}

// Standard output is the screen only when it is a terminal; the null device
// and the other character devices count as files, yet each line still goes
// out at once on them. Rows: what the device did before -> what it does now.
TEST(Listing, OnlyATerminalIsTheScreen) {
  struct Case {
    const char* name;
    bool stdout_is_file;
    bool stdout_is_device;
    const char* option;
    int waits;          // pauses over 31 rows
    bool copied;        // the listing is copied to standard error
    bool line_by_line;  // each line is flushed as it is written
  };
  const Case cases[] = {
      {"a terminal: paused -> paused", false, true, "-l", 1, false, true},
      {"a terminal with t: t ignored -> ignored", false, true, "-t", 1, false,
       true},
      {"the null device: paused -> not paused", true, true, "-l", 0, false,
       true},
      {"the null device with t: t ignored -> copied and paused", true, true,
       "-t", 1, true, true},
      {"a file: not paused -> not paused", true, false, "-l", 0, false, false},
      {"a file with t: copied and paused -> the same", true, false, "-t", 1,
       true, false},
  };
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "x\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.platform.stdout_is_file = c.stdout_is_file;
    fake.platform.stdout_is_device = c.stdout_is_device;
    fake.add_file("f", lines);
    fake.keys.keys = {' '};
    EXPECT_EQ(fake.run({c.option, "x", "f"}), 0);
    EXPECT_EQ(fake.keys.waits, c.waits);
    EXPECT_EQ(fake.err.text.find("x\r\n") != std::string::npos, c.copied);
    EXPECT_EQ(fake.out.flushes >= 31, c.line_by_line) << fake.out.flushes;
  }
}

// In a tree search a file's header and notice wait for its first listed
// line; elsewhere they go out at once. Rows: what was written before -> now.
TEST(Listing, InATreeSearchAFileThatListsNothingWritesNothing) {
  struct Step {
    enum Kind { header, notice, line } kind;
    const char* text;
  };
  struct Case {
    const char* name;
    bool tree;
    std::vector<Step> steps;
    std::string out;
  };
  const Case cases[] = {
      {"tree, nothing listed: the header -> nothing",
       true,
       {{Step::header, "+- a"}},
       ""},
      {"tree, skipped: the header and the notice -> nothing",
       true,
       {{Step::header, "+- a"}, {Step::notice, "Hex file skipped"}},
       ""},
      {"tree, lines listed: the header and lines -> the same",
       true,
       {{Step::header, "+- a"}, {Step::line, "x"}, {Step::line, "y"}},
       "+- a\r\nx\r\ny\r\n"},
      {"tree, a notice then a line: all three -> the same",
       true,
       {{Step::header, "+- a"}, {Step::notice, "n"}, {Step::line, "x"}},
       "+- a\r\nn\r\nx\r\n"},
      {"tree, a file of nothing before one with a line: both headers -> one",
       true,
       {{Step::header, "+- a"},
        {Step::notice, "n"},
        {Step::header, "+- b"},
        {Step::line, "x"}},
       "+- b\r\nx\r\n"},
      {"one folder, nothing listed: the header -> the same",
       false,
       {{Step::header, "+- a"}, {Step::notice, "n"}, {Step::header, "+- b"}},
       "+- a\r\nn\r\n+- b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    SearchSettings settings = to_file(false);
    settings.tree_search = c.tree ? 1 : 0;
    Listing listing(settings, fake.platform);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::header:
          listing.file_header(step.text);
          break;
        case Step::notice:
          listing.file_notice(step.text);
          break;
        case Step::line:
          listing.emit_line(step.text);
          break;
      }
    }
    EXPECT_EQ(fake.out.text, c.out) << testing::visible(fake.out.text);
  }
}

TEST(Listing, HeadersThatWaitTakeNoRowsUntilWritten) {
  // Thirty files that list nothing used to fill more than a screen with
  // their headers and pause; now nothing is written and nothing pauses.
  testing::FakePlatform fake;
  SearchSettings settings = on_screen();
  settings.tree_search = 1;
  Listing listing(settings, fake.platform);
  for (int i = 0; i < 30; ++i) listing.file_header("+- nothing");
  EXPECT_EQ(listing.page_rows(), 0);
  listing.file_header("+- found");
  for (int i = 0; i < 23; ++i) listing.emit_line("x");
  EXPECT_EQ(fake.keys.waits, 0);
  listing.emit_line("x");
  EXPECT_EQ(fake.keys.waits, 1);
}

TEST(Listing, CtrlCAtThePauseEndsTheRun) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "stderr a terminal" : "stderr a file");
    testing::FakePlatform fake;
    fake.platform.stderr_is_terminal = terminal;
    fake.keys.keys = {3};
    const SearchSettings settings = on_screen();
    Listing listing(settings, fake.platform);
    int code = -1;
    try {
      for (int i = 0; i < 30; ++i) listing.emit_line("x");
    } catch (const testing::RunEnded& ended) {
      code = ended.exit_code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fake.err.text, terminal ? "-- More --\r\n" : "-- More --");
    EXPECT_EQ(fake.out.text.size(), 24U * 3);
    EXPECT_GE(fake.keys.restores, 1);
  }
}

TEST(Listing, NoTerminalAtThePauseGoesOn) {
  testing::FakePlatform fake;  // no scripted keys: no terminal
  const SearchSettings settings = on_screen();
  Listing listing(settings, fake.platform);
  for (int i = 0; i < 50; ++i) listing.emit_line("x");
  EXPECT_EQ(fake.err.text, "-- More --\r\n-- More --\r\n");
  EXPECT_EQ(fake.out.text.size(), 50U * 3);
}

TEST(Listing, RowsRunOnAcrossFiles) {
  testing::FakePlatform fake;
  fake.platform.stdout_is_file = false;
  std::string lines;
  for (int i = 0; i < 15; ++i) lines += "x\r\n";
  fake.add_file("a", lines);
  fake.add_file("b", lines);
  EXPECT_EQ(fake.run({"x", "?"}), 0);
  // Two headers and thirty lines: one pause.
  EXPECT_EQ(fake.keys.waits, 1);
}

}  // namespace
}  // namespace kws
