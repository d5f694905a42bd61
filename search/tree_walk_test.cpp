// The tree search through the in-memory directory: which files a "**"
// specification reaches, in what order, the prefixes, and unreadable or too
// deep folders.
#include "tree_walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "listing.h"
#include "testing/fakes.h"

namespace kws {
namespace {

using Entry = testing::MemoryDirectory::Entry;

// The first flag answers whether the walk may search the entry, the second whether it may go down
// into it.
Entry file(const std::string& name) { return {name, true, false}; }
Entry folder(const std::string& name) { return {name, false, true}; }
// With both flags off the walk neither searches the link nor enters it, so a link that leads back
// up the tree cannot send it round in a loop.
Entry link_to_folder(const std::string& name) { return {name, false, false}; }

// Each path's per-file header, in order.
std::string headers(const std::vector<std::string>& paths) {
  std::string all;
  for (const std::string& path : paths) all += "+- Searching> " + path + "\r\n";
  return all;
}

// A tree under "t/" (and the same under the current folder), every file
// holding the line "hit". Folders are listed in an order that is not sorted.
void plant_tree(testing::FakePlatform& fake, const std::string& top) {
  auto& dirs = fake.directory.directories;
  const std::string t = top.empty() ? "" : top + "/";
  // The keys must be spelled as the walk opens them: the start as typed with its closing "/", or
  // "." when nothing precedes the "**", and deeper folders without a closing "/", because enter()
  // appends that only after the open succeeded.
  dirs[top.empty() ? "." : t] = {folder("b"),    file("z.txt"),
                                 folder(".hid"), link_to_folder("loop"),
                                 file("a.c"),    folder("empty")};
  dirs[t + "b"] = {file("b1.txt"), folder("b"), file("b2.c")};
  dirs[t + "b/b"] = {file("deep.txt")};
  dirs[t + ".hid"] = {file("h.txt")};
  dirs[t + "empty"] = {};
  for (const char* name :
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", "b/b/deep.txt", ".hid/h.txt"}) {
    fake.file.files[t + name] = "hit\n";
  }
}

TEST(TreeWalk, MarkerIsAFolderComponentThatIsExactlyTwoStars) {
  struct Case {
    const char* specification;
    std::size_t marker;
  };
  constexpr std::size_t none = std::string_view::npos;
  const Case cases[] = {
      {"**/*.c", 0},      {"src/**/*.c", 4}, {"/**/x", 1},
      {"a/**/b/**/x", 2}, {"a/**", none},    {"**", none},
      {"a/***/x", none},  {"a/b**/x", none}, {"a/**b/x", none},
      {"a\\**\\x", none}, {"", none},        {"./**/", 2},
      {"a/x**/**/y", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    EXPECT_EQ(tree_marker(c.specification), c.marker);
  }
}

TEST(TreeWalk, FilesFirstThenSubfoldersDepthFirst) {
  struct Case {
    const char* specification;
    std::vector<std::string> searched;
  };
  // Names match without regard to case, as "B*" shows. Empty and "." components are dropped, while
  // ".." is compared like any other folder name and no listed entry bears it. A specification
  // ending in "/" has an empty name pattern, which matches no file.
  const std::vector<Case> cases = {
      {"t/**/*.*",
       {"t/z.txt", "t/a.c", "t/b/b1.txt", "t/b/b2.c", "t/b/b/deep.txt",
        "t/.hid/h.txt"}},
      {"t/**/*.txt",
       {"t/z.txt", "t/b/b1.txt", "t/b/b/deep.txt", "t/.hid/h.txt"}},
      {"t/**/B*", {"t/b/b1.txt", "t/b/b2.c"}},
      {"t/**/b/*", {"t/b/b1.txt", "t/b/b2.c", "t/b/b/deep.txt"}},
      {"t/**/b/b/*", {"t/b/b/deep.txt"}},
      {"t/**/.hid/*", {"t/.hid/h.txt"}},
      {"t/**/?/*.txt", {"t/b/b1.txt", "t/b/b/deep.txt"}},
      {"t/**/b/**/*.c", {"t/b/b2.c"}},
      {"t/**/**/deep.txt", {"t/b/b/deep.txt"}},
      {"t/**//./b/deep.txt", {"t/b/b/deep.txt"}},
      {"t/**/b/**/b/*", {"t/b/b/deep.txt"}},
      {"t/**/loop/*", {}},
      {"t/**/empty/*", {}},
      {"t/**/../*", {}},
      {"t/**/none.txt", {}},
      {"t/**/", {}},
      {"missing/**/*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    testing::FakePlatform fake;
    plant_tree(fake, "t");
    // No planted file holds "zzz", so the output is just the headers, which gives exactly the
    // files searched and their order. The exit code is 0 even when nothing matched.
    EXPECT_EQ(fake.run({"zzz", c.specification}), 0);
    EXPECT_EQ(fake.out.text, c.searched.empty()
                                 ? std::string("No matching files.\r\n")
                                 : headers(c.searched));
    EXPECT_EQ(fake.err.text, "");
  }
}

TEST(TreeWalk, FromTheCurrentFolderPathsHaveNoLead) {
  testing::FakePlatform fake;
  plant_tree(fake, "");
  EXPECT_EQ(fake.run({"zzz", "**/*.txt"}), 0);
  EXPECT_EQ(fake.out.text,
            headers({"z.txt", "b/b1.txt", "b/b/deep.txt", ".hid/h.txt"}));
  // The start is opened as "." but the path built up from it stays empty, so neither the deeper
  // folders nor the headers get a "./" in front. The link "loop" is missing because it was not
  // opened.
  EXPECT_EQ(fake.directory.opened,
            (std::vector<std::string>{".", "b", "b/b", ".hid", "empty"}));
}

TEST(TreeWalk, OptionUNamesThePathBelowTheStart) {
  struct Case {
    const char* specification;
    const char* out;
  };
  const Case cases[] = {
      {"t/**/*.c", "a.c:hit\r\nb/b2.c:hit\r\n"},
      {"t/**/b/*.txt", "b/b1.txt:hit\r\nb/b/deep.txt:hit\r\n"},
      {"t/b/**/*.txt", "b1.txt:hit\r\nb/deep.txt:hit\r\n"},
      {"**/*.c", "a.c:hit\r\nb/b2.c:hit\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    testing::FakePlatform fake;
    plant_tree(fake, "t");
    plant_tree(fake, "");
    // The starting folder is opened as typed, with its "/".
    fake.directory.directories["t/b/"] = fake.directory.directories["t/b"];
    EXPECT_EQ(fake.run({"-u", "hit", c.specification}), 0);
    EXPECT_EQ(fake.out.text, c.out);
  }
}

TEST(TreeWalk, UnreadableFolderIsPassedOverAndTold) {
  struct Case {
    const char* name;
    std::string failing;
    int error;
    std::string err;
    std::vector<std::string> searched;
    bool while_listed = false;  // opens, then fails after its entries
  };
  // A folder that fails while listed still has the files seen up to then searched, but visit()
  // returns before the second pass that looks for subfolders. That is why "t/b/b/deep.txt" is
  // missing when "t/b" breaks off, and why only the two top files remain when the start does. The
  // reasons in the messages are the texts of strerror().
  const std::vector<Case> cases = {
      {"a folder below the start",
       "t/b",
       EACCES,
       "kws: cannot read folder t/b (Permission denied)\r\n",
       {"t/z.txt", "t/a.c", "t/.hid/h.txt"}},
      {"a folder two levels down",
       "t/b/b",
       EIO,
       "kws: cannot read folder t/b/b (Input/output error)\r\n",
       {"t/z.txt", "t/a.c", "t/b/b1.txt", "t/b/b2.c", "t/.hid/h.txt"}},
      {"an empty folder that vanished",
       "t/empty",
       ENOENT,
       "kws: cannot read folder t/empty (No such file or directory)\r\n",
       {"t/z.txt", "t/a.c", "t/b/b1.txt", "t/b/b2.c", "t/b/b/deep.txt",
        "t/.hid/h.txt"}},
      {"a folder that breaks off while listed",
       "t/b",
       EIO,
       "kws: cannot read folder t/b (Input/output error)\r\n",
       {"t/z.txt", "t/a.c", "t/b/b1.txt", "t/b/b2.c", "t/.hid/h.txt"},
       true},
      {"the start breaking off is not told",
       "t/",
       EIO,
       "",
       {"t/z.txt", "t/a.c"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    plant_tree(fake, "t");
    (c.while_listed ? fake.directory.read_failures
                    : fake.directory.failures)[c.failing] = c.error;
    EXPECT_EQ(fake.run({"zzz", "t/**/*"}), 0);
    EXPECT_EQ(fake.out.text, headers(c.searched));
    EXPECT_EQ(fake.err.text, c.err);
  }
}

TEST(TreeWalk, NothingFoundAfterUnreadableFoldersSaysSo) {
  testing::FakePlatform fake;
  fake.directory.directories["t/"] = {folder("x"), folder("y")};
  fake.directory.failures["t/x"] = EACCES;
  fake.directory.failures["t/y"] = EACCES;
  // Only a file handed to the scanner counts as found, so folders that were matched but could not
  // be opened still end in the no-match line.
  EXPECT_EQ(fake.run({"zzz", "t/**/*"}), 0);
  EXPECT_EQ(fake.out.text, "No matching files.\r\n");
  EXPECT_EQ(fake.err.text,
            "kws: cannot read folder t/x (Permission denied)\r\n"
            "kws: cannot read folder t/y (Permission denied)\r\n");
}

// A start that cannot be opened makes walk() return false before anything is reported, the same
// result as for a start that does not exist.
TEST(TreeWalk, UnreadableStartIsJustNoMatch) {
  testing::FakePlatform fake;
  fake.directory.failures["t/"] = EACCES;
  EXPECT_EQ(fake.run({"zzz", "t/**/*"}), 0);
  EXPECT_EQ(fake.out.text, "No matching files.\r\n");
  EXPECT_EQ(fake.err.text, "");
}

// A chain of folders d/d/d/... `levels` deep under "t/", with f.txt in each.
void plant_chain(testing::FakePlatform& fake, std::size_t levels) {
  std::string path = "t";
  fake.directory.directories["t/"] = {file("f.txt"), folder("d")};
  fake.file.files["t/f.txt"] = "hit\n";
  // The deepest folder also lists a "d", but nothing is planted behind that one. A test must stop
  // the walk before it gets there or expect a message about it.
  for (std::size_t level = 1; level <= levels; ++level) {
    path += "/d";
    fake.directory.directories[path] = {file("f.txt"), folder("d")};
    fake.file.files[path + "/f.txt"] = "hit\n";
  }
}

TEST(TreeWalk, OneOpenListingPerLevelUpToTheDepthLimit) {
  testing::FakePlatform fake;
  // The chain goes five levels past the limit, so it is the limit and not the end of the tree that
  // stops the walk.
  plant_chain(fake, max_tree_depth + 5);
  EXPECT_EQ(fake.run({"-u", "hit", "t/**/f.txt"}), 0);
  std::string expected = "f.txt:hit\r\n";
  std::string below;
  for (std::size_t level = 1; level <= max_tree_depth; ++level) {
    below += "d/";
    expected += below + "f.txt:hit\r\n";
  }
  EXPECT_EQ(fake.out.text, expected);
  // After the loop the path holds 100 folders. The next "d" would be level 101, so it is reported
  // without being opened.
  EXPECT_EQ(fake.err.text, "kws: cannot read folder t/" + below +
                               "d (more than 100 folders below the start)\r\n");
  // A folder's listing stays open while its subfolders are walked, so the peak is the start plus
  // 100 levels, 101 in all.
  EXPECT_EQ(fake.directory.most_open, max_tree_depth + 1);
}

TEST(TreeWalk, NamedFoldersBeyondTheDepthLimitMatchNothing) {
  testing::FakePlatform fake;
  plant_chain(fake, 3);
  std::string specification = "t/**/";
  // Counting from 0 up to and including the limit gives 101 named folders, one too many. The
  // pattern is then marked unreachable and the walk ends before opening even the start, so no
  // message appears.
  for (std::size_t level = 0; level <= max_tree_depth; ++level) {
    specification += "d/";
  }
  EXPECT_EQ(fake.run({"zzz", specification + "f.txt"}), 0);
  EXPECT_EQ(fake.out.text, "No matching files.\r\n");
  EXPECT_EQ(fake.err.text, "");
}

TEST(TreeWalk, FoldersNotHoldingMatchesAreListedOnce) {
  // Only folders whose steps are all passed are read for files; every
  // folder is opened once.
  testing::FakePlatform fake;
  plant_tree(fake, "t");
  EXPECT_EQ(fake.run({"zzz", "t/**/b/**/b/*"}), 0);
  EXPECT_EQ(
      fake.directory.opened,
      (std::vector<std::string>{"t/", "t/b", "t/b/b", "t/.hid", "t/empty"}));
  // The four steps are "**", "b", "**", "b". In "t/b" the first three can be passed, the second
  // "**" standing for no folder, but the last "b" still needs a folder of its own. Only "t/b/b"
  // passes all four, so the files of "t/b" stay unopened.
  EXPECT_EQ(fake.file.opened, (std::vector<std::string>{"t/b/b/deep.txt"}));
}

TEST(TreeWalk, CtrlCEndsTheWalkBetweenFolders) {
  testing::FakePlatform fake;
  plant_tree(fake, "t");
  // The request is set before the run, so the check at the head of visit() meets it in the
  // starting folder. The run then ends with 1 and without even the no-match line.
  interrupt_requested = 1;
  const int exit_code = fake.run({"zzz", "t/**/none"});
  // The flag outlives this test and would interrupt the runs of later ones if it stayed set.
  interrupt_requested = 0;
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(fake.out.text, "");
}

TEST(TreeWalk, MessagesOnTheScreenCountTowardsThePause) {
  testing::FakePlatform fake;
  fake.platform.stdout_is_file = false;
  fake.platform.stderr_is_terminal = true;
  auto& top = fake.directory.directories["t/"];
  std::string err;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "x" + std::to_string(i);
    top.push_back(folder(name));
    fake.directory.failures["t/" + name] = EACCES;
    // Messages 0 to 23 fill 24 rows, so the prompt comes before message 24. The remaining rows do
    // not fill another screen, which is why a single key is enough.
    if (i == 24) err += "-- More --\r\n";
    err += "kws: cannot read folder t/" + name + " (Permission denied)\r\n";
  }
  fake.keys.keys = {' '};
  EXPECT_EQ(fake.run({"zzz", "t/**/*"}), 0);
  EXPECT_EQ(fake.err.text, err);
  EXPECT_EQ(fake.out.text, "No matching files.\r\n");
}

TEST(TreeWalk, FileWhosePathIsTooLongToOpenIsPassedOver) {
  testing::FakePlatform fake;
  // With a PATH_MAX of 4096, as on Linux, the wide file's path is 2 + 4000 + 1 + 104 = 4107
  // characters and too long, while that of "f.txt" is 4008 and fits. The folder itself can still
  // be opened.
  const std::string deep(4000, 'd');
  const std::string wide = std::string(100, 'w') + ".txt";
  fake.directory.directories["t/"] = {folder(deep), file("z.txt")};
  // The wide name is listed first, so finding "f.txt" shows that the search of the folder goes on
  // after a path that is too long.
  fake.directory.directories["t/" + deep] = {file(wide), file("f.txt")};
  fake.file.files["t/z.txt"] = "hit\n";
  fake.file.files["t/" + deep + "/f.txt"] = "hit\n";
  // The wide file is planted with a hit so that opening it by mistake would show up in the output.
  fake.file.files["t/" + deep + "/" + wide] = "hit\n";
  EXPECT_EQ(fake.run({"-u", "hit", "t/**/*.txt"}), 0);
  EXPECT_EQ(fake.out.text, "z.txt:hit\r\n" + deep + "/f.txt:hit\r\n");
  EXPECT_EQ(fake.err.text,
            "kws: cannot read folder t/" + deep + " (File name too long)\r\n");
}

}  // namespace
}  // namespace kws
