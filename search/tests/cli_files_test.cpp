// End-to-end tests of the file list: wildcards, path prefixes, what kinds of
// directory entries are searched, odd names, and a file that cannot be opened.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// The listing blocks of the named files, in the order the folder lists
// them; names not in the map are not expected in the listing.
std::string in_dir_order(const std::string& dir,
                         const std::map<std::string, std::string>& blocks) {
  std::string all;
  // The folder's own order is used because a file system promises no sorted listing. A name in the
  // map that the folder lacks adds nothing.
  for (const std::string& name : dir_order(dir)) {
    if (const auto it = blocks.find(name); it != blocks.end()) {
      all += it->second;
    }
  }
  return all;
}

// One file's block when its only line "hit" is found.
std::string hit_block(const std::string& path) {
  // The files are written with a bare LF, yet the listing is expected to end its lines with CR LF.
  return searching(path) + crlf_lines({"hit"});
}

// A folder of files, each holding the line "hit", searched with a pattern.
struct PatternCase {
  // Shown by SCOPED_TRACE, so a failure names its row of the table.
  const char* name;
  std::vector<std::string> files;
  std::string pattern;
  // Left empty when nothing may match; the test then expects the "No matching files." line instead
  // of blocks.
  std::vector<std::string> expected;  // the files that must be searched
};

// Each row creates its files, runs the search once and compares the complete output, so a file
// wrongly searched fails the row just as a missed one does.
TEST(FileList, WildcardsSelectTheNamesOfTheFolder) {
  // clang-format off
  const std::vector<PatternCase> cases = {
      {"star dot star takes every name", {"abc", "abc.txt", "x.y.z"}, "*.*",
       {"abc", "abc.txt", "x.y.z"}},
      {"a dot in the pattern needs a dot", {"abc", "abc.txt", "b.txt"}, "a*.*",
       {"abc.txt"}},
      {"star alone", {"abc", "d.e"}, "*", {"abc", "d.e"}},
      {"question mark is exactly one byte", {"abc", "ac", "abbc", "a.c"},
       "a?c", {"abc", "a.c"}},
      {"question mark on a two-byte character", {"a\xC3\xA9" "c", "abc"},
       "a??c", {"a\xC3\xA9" "c"}},
      {"letters fold, the found name is shown as it is",
       {"Teams.TXT", "other.txt"}, "t*.txt", {"Teams.TXT"}},
      {"upper-case pattern on a lower-case name", {"teams.txt"}, "TEAMS.TXT",
       {"teams.txt"}},
      {"bytes above 127 do not fold", {"\xE9t\xE9.txt"}, "\xC9*", {}},
      {"bytes above 127 match themselves", {"\xE9t\xE9.txt"}, "\xE9*",
       {"\xE9t\xE9.txt"}},
      {"a bracket is an ordinary byte", {"[ab].txt", "a.txt"}, "[ab].txt",
       {"[ab].txt"}},
      {"a backslash is an ordinary byte", {"a\\b.txt", "b.txt"}, "a\\b.txt",
       {"a\\b.txt"}},
      {"hidden files are included", {".hidden", "seen"}, "*",
       {".hidden", "seen"}},
      {"hidden files with star dot star", {".hidden", "seen"}, "*.*",
       {".hidden", "seen"}},
      {"a name with blanks", {"my file.txt", "other"}, "my*",
       {"my file.txt"}},
      {"a name without wildcards", {"f.txt", "g.txt"}, "f.txt", {"f.txt"}},
      {"star matches an empty run", {"a", "ab", "ba"}, "a*", {"a", "ab"}},
      {"star before a dot matches a hidden name", {".txt", "x.txt", "txt"},
       "*.txt", {".txt", "x.txt"}},
      {"star tries every split", {"banana", "bananas", "nab"}, "*na",
       {"banana"}},
      {"two stars", {"aXb", "ab", "ba", "aXbY"}, "*a*b", {"aXb", "ab"}},
      {"a name of 200 bytes", {std::string(196, 'n') + ".txt"}, "n*",
       {std::string(196, 'n') + ".txt"}},
  };
  // clang-format on
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps the files of one from matching the pattern of another.
    TempDir dir;
    for (const std::string& f : c.files) dir.write(f, "hit\n");
    std::map<std::string, std::string> blocks;
    // Blocks are keyed and headed by the name as stored, so "t*.txt" must show "Teams.TXT" in its
    // own letters.
    for (const std::string& f : c.expected) blocks[f] = hit_block(f);
    const std::string out = c.expected.empty()
                                ? crlf_lines({"No matching files."})
                                : in_dir_order(dir.path(), blocks);
    // The exit code is 0 and the error stream empty even when no file matches.
    EXPECT_TRUE(run_gave(run_kws({"hit", c.pattern}, dir.path()), out, "", 0));
  }
}

// The expected header is the folder part exactly as typed, followed by the name found there.
// "sub//a.txt" and "sub/../top.txt" must therefore come back unshortened.
TEST(FileList, PathPrefixIsKeptInTheHeader) {
  TempDir dir;
  dir.make_dir("sub/deeper");
  dir.write("sub/a.txt", "hit\n");
  dir.write("sub/b.txt", "hit\n");
  dir.write("sub/c.dat", "hit\n");
  dir.write("sub/deeper/d.txt", "hit\n");
  dir.write("top.txt", "hit\n");
  // The order is read through the absolute path, while the headers below carry the prefix typed on
  // the command line.
  const std::string sub = dir.at("sub");
  struct Case {
    const char* name;
    std::string file_arg;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"one file in a folder", "sub/a.txt", hit_block("sub/a.txt")},
      {"a wildcard in a folder", "sub/*.txt",
       in_dir_order(sub, {{"a.txt", hit_block("sub/a.txt")},
                          {"b.txt", hit_block("sub/b.txt")}})},
      {"a dot folder", "./top.txt", hit_block("./top.txt")},
      {"the parent folder", "sub/../top.txt", hit_block("sub/../top.txt")},
      {"a doubled slash stays as typed", "sub//a.txt", hit_block("sub//a.txt")},
      {"an absolute path", sub + "/a.txt", hit_block(sub + "/a.txt")},
      {"subfolders are not entered", "sub/*",
       in_dir_order(sub, {{"a.txt", hit_block("sub/a.txt")},
                          {"b.txt", hit_block("sub/b.txt")},
                          {"c.dat", hit_block("sub/c.dat")}})},
      {"a folder named alone", "sub", crlf_lines({"No matching files."})},
      {"a folder named with a slash", "sub/",
       crlf_lines({"No matching files."})},
      {"a missing folder", "nodir/x.txt", crlf_lines({"No matching files."})},
      {"a missing file in a folder", "sub/none.txt",
       crlf_lines({"No matching files."})},
      {"wildcards in the folder part are not expanded", "s*/a.txt",
       crlf_lines({"No matching files."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(
        run_gave(run_kws({"hit", c.file_arg}, dir.path()), c.out, "", 0));
  }
}

TEST(FileList, PathsOfAnyLength) {
  TempDir dir;
  std::string deep;
  for (int i = 0; i < 12; ++i)
    deep += "folder_number_" + std::to_string(i) + "/";
  dir.make_dir(deep);
  dir.write(deep + "f.txt", "hit\n");
  // Ten parts of 16 bytes and two of 17 make 194, so the path is past 160 before the file name is
  // added. The check guards the test's purpose should the loop be changed.
  ASSERT_GT(deep.size(), 160u);
  EXPECT_TRUE(run_gave(run_kws({"hit", deep + "f*"}, dir.path()),
                       hit_block(deep + "f.txt"), "", 0));
}

// Every entry has a name matching "*.txt", so only its kind can keep it out. The plain file and
// the link leading to it must be searched; the folder, FIFO, device link, folder link, dangling
// link and socket must not.
TEST(FileList, OnlyRegularFilesAreSearched) {
  TempDir dir;
  dir.write("f.txt", "hit\n");
  dir.make_dir("d.txt");
  ASSERT_EQ(::mkfifo(dir.at("p.txt").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", dir.at("null.txt"));
  // A relative target is resolved from the folder holding the link, not from the test's working
  // directory, so the bare name is enough.
  std::filesystem::create_symlink("f.txt", dir.at("link.txt"));
  std::filesystem::create_directory_symlink("d.txt", dir.at("dirlink.txt"));
  // A link to nothing leads to no regular file, as a missing name does.
  std::filesystem::create_symlink("nowhere", dir.at("dangling.txt"));

  // Binding a Unix socket to a path is what creates the socket entry in the folder; nothing ever
  // connects to it.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = dir.at("s.txt");
  // The comparison is strict because sun_path is a fixed array and the copy below includes the
  // terminating NUL.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr),
            0);

  // The FIFO would block an open without a writer, so passing it over is
  // also what lets the run end at all.
  const std::string out = in_dir_order(
      dir.path(),
      {{"f.txt", hit_block("f.txt")}, {"link.txt", hit_block("link.txt")}});
  EXPECT_TRUE(run_gave(run_kws({"hit", "*.txt"}, dir.path()), out, "", 0));
  ::close(sock);
}

// Checks that a failed open stops the run with exit code 1, what has been written by then, and
// that the message repeats the path as searched.
TEST(FileList, FileThatCannotBeOpenedEndsTheRun) {
  // The kernel refuses to read this file even for root: write-only setting.
  const std::string refused = "/proc/sys/vm/drop_caches";
  struct stat st {};
  // The file exists only where the kernel provides this setting; elsewhere the test is skipped,
  // not failed.
  if (::stat(refused.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    GTEST_SKIP() << refused << " is missing; no file refuses root here";
  }
  TempDir dir;
  // The message starts with its own line break and ends without one, as the comparison expects.
  const std::string failure =
      "\r\n Some open failure: " + refused + " (Permission denied)";
  // The output stream stays empty: no header for the file may appear before it has been opened.
  EXPECT_TRUE(run_gave(run_kws({"zzz", refused}, dir.path()), "", failure, 1));
  EXPECT_TRUE(
      run_gave(run_kws({"-u", "zzz", refused}, dir.path()), "", failure, 1));
  // With two terms the line naming them is written before any file is opened, so it stands in the
  // output despite the failure.
  EXPECT_TRUE(run_gave(run_kws({"a", "b", refused}, dir.path()),
                       crlf_lines({"SEARCHING FOR: a, b, "}), failure, 1));

  // Files listed before it are searched; none after it is.
  std::string before;
  // Rebuilds the expected output from the live folder, since its entries and their order differ
  // between kernels. Only headers are collected, because "zzz" is expected in none of the files.
  for (const std::string& name : dir_order("/proc/sys/vm")) {
    if (name == "drop_caches") break;
    // Both cases are accepted because letters in a pattern fold, so "d*" also selects names with a
    // capital D.
    if (name[0] == 'd' || name[0] == 'D')
      before += searching("/proc/sys/vm/" + name);
  }
  EXPECT_TRUE(run_gave(run_kws({"zzz", "/proc/sys/vm/d*"}, dir.path()), before,
                       failure, 1));
  // The path is named as it was searched.
  EXPECT_TRUE(
      run_gave(run_kws({"zzz", "../../proc/sys/vm/drop_c*"}, "/usr/bin"), "",
               "\r\n Some open failure: ../../proc/sys/vm/drop_caches "
               "(Permission denied)",
               1));
}

TEST(FileList, UnreadableFileForOrdinaryUsers) {
  // The effective user is what counts for file permissions, and root may read a file whatever its
  // mode.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root; covered by the refused "
                    "kernel setting";
  }
  TempDir dir;
  dir.write("locked.txt", "hit\n");
  // Mode 0 takes away reading but not the directory entry, so the file is still found and only its
  // opening fails.
  ASSERT_EQ(::chmod(dir.at("locked.txt").c_str(), 0), 0);
  EXPECT_TRUE(run_gave(run_kws({"hit", "locked.txt"}, dir.path()), "",
                       "\r\n Some open failure", 1));
}

// Redirected into the folder it searches, the listing would otherwise be
// read back and listed again while it grows, without end.
TEST(FileList, TheFileReceivingTheListingIsPassedOver) {
  TempDir dir;
  dir.write("a.txt", "hit one\r\n");
  dir.write("z.txt", "hit two\r\n");
  // The shell creates found.txt before the program starts, so the pattern already matches it. The
  // quotes around '*.*' leave the wildcard for the program to expand.
  const std::string command = "cd '" + dir.path() + "' && '" + kws_path() +
                              "' hit '*.*' > found.txt 2>/dev/null";
  // A result of 0 means that the cd succeeded and the search itself ended with 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string found = read_file(dir.at("found.txt"));
  // Searching the file would put its name into a header, so the name's absence shows it was passed
  // over. The two checks after it make sure the other files were still searched.
  EXPECT_EQ(found.find("found.txt"), std::string::npos) << visible(found);
  EXPECT_NE(found.find("hit one\r\n"), std::string::npos);
  EXPECT_NE(found.find("hit two\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kws::cli
