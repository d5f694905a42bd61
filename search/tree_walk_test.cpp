// The tree walk through the in-memory directory: which files a "**"
// specification reaches, in what order, the prefix and name handed on for
// each, and unreadable or too deep folders. No file is opened: the names
// alone are checked.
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
using Names = std::vector<std::string>;

// The first flag answers whether the walk may search the entry, the second whether it may go down
// into it.
Entry file(const std::string& name) { return {name, true, false}; }
Entry folder(const std::string& name) { return {name, false, true}; }
// With both flags off the walk neither searches the link nor enters it, so a link that leads back
// up the tree cannot send it round in a loop.
Entry link_to_folder(const std::string& name) { return {name, false, false}; }

SearchSettings to_a_file() {
  SearchSettings settings;
  settings.output_is_file = 1;
  return settings;
}

// What one walk handed on and wrote.
struct Walked {
  int exit_code = -1;  // -1: the walk did not end the run
  Names prefixes;
  Names names;
  std::string out;
  std::string err;
  Names opened;            // the folders, in the order they were opened
  std::size_t listed = 0;  // calls for the next entry of a folder
};

// Walks `specification` over the tree that `plant` puts in place.
template <typename Plant>
Walked walk(const std::string& specification, Plant plant,
            const SearchSettings& settings = to_a_file()) {
  testing::FakePlatform fake;
  plant(fake);
  testing::RecordedFiles found;
  Walked walked;
  walked.exit_code = fake.walk(specification, found, settings);
  walked.prefixes = found.prefixes;
  walked.names = found.names;
  walked.out = fake.out.text;
  walked.err = fake.err.text;
  walked.opened = fake.directory.opened;
  walked.listed = static_cast<std::size_t>(fake.directory.calls);
  EXPECT_TRUE(fake.file.opened.empty());  // the walk opens no file
  return walked;
}

// A tree under "t/" (and the same under the current folder). Folders are
// listed in an order that is not sorted.
void plant_tree(testing::FakePlatform& fake, const std::string& top) {
  auto& dirs = fake.directory.directories;
  const std::string t = top.empty() ? "" : top + "/";
  dirs[top.empty() ? "." : t] = {folder("b"),    file("z.txt"),
                                 folder(".hid"), link_to_folder("loop"),
                                 file("a.c"),    folder("empty")};
  dirs[t + "b"] = {file("b1.txt"), folder("b"), file("b2.c")};
  dirs[t + "b/b"] = {file("deep.txt")};
  dirs[t + ".hid"] = {file("h.txt")};
  dirs[t + "empty"] = {};
}

void plant_t(testing::FakePlatform& fake) { plant_tree(fake, "t"); }

TEST(TreeWalk, MarkerIsAComponentThatIsExactlyTwoStars) {
  struct Case {
    const char* specification;
    std::size_t marker;
  };
  constexpr std::size_t none = std::string_view::npos;
  // A last "**" used to be a name pattern (none); "a/**", "**" and "./**"
  // now begin a tree as well.
  const Case cases[] = {
      {"**/*.c", 0},      {"src/**/*.c", 4}, {"/**/x", 1},
      {"a/**/b/**/x", 2}, {"a/**", 2},       {"**", 0},
      {"./**", 2},        {"a/b**", none},   {"a/***/x", none},
      {"a/b**/x", none},  {"a/**b/x", none}, {"a\\**\\x", none},
      {"", none},         {"./**/", 2},      {"a/x**/**/y", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    EXPECT_EQ(tree_marker(c.specification), c.marker);
  }
}

TEST(TreeWalk, FilesFirstThenSubfoldersDepthFirst) {
  struct Case {
    const char* specification;
    Names names;  // below the start "t/"
  };
  const std::vector<Case> cases = {
      {"t/**/*.*",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", "b/b/deep.txt", ".hid/h.txt"}},
      {"t/**/*.txt", {"z.txt", "b/b1.txt", "b/b/deep.txt", ".hid/h.txt"}},
      {"t/**/B*", {"b/b1.txt", "b/b2.c"}},
      {"t/**/b/*", {"b/b1.txt", "b/b2.c", "b/b/deep.txt"}},
      {"t/**/b/b/*", {"b/b/deep.txt"}},
      {"t/**/.hid/*", {".hid/h.txt"}},
      {"t/**/?/*.txt", {"b/b1.txt", "b/b/deep.txt"}},
      {"t/**/b/**/*.c", {"b/b2.c"}},
      {"t/**/**/deep.txt", {"b/b/deep.txt"}},
      {"t/**//./b/deep.txt", {"b/b/deep.txt"}},
      {"t/**/b/**/b/*", {"b/b/deep.txt"}},
      {"t/**/loop/*", {}},
      {"t/**/empty/*", {}},
      {"t/**/../*", {}},
      {"t/**/none.txt", {}},
      {"t/**/", {}},
      {"missing/**/*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    const Walked walked = walk(c.specification, plant_t);
    EXPECT_EQ(walked.exit_code, -1);
    EXPECT_EQ(walked.names, c.names);
    const std::string start =
        std::string(c.specification).substr(0, tree_marker(c.specification));
    EXPECT_EQ(walked.prefixes, Names(c.names.size(), start));
    EXPECT_EQ(walked.out, c.names.empty() ? "No matching files.\r\n" : "");
    EXPECT_EQ(walked.err, "");
  }
}

TEST(TreeWalk, ALastTwoStarsIsEveryFileAtAnyDepth) {
  // A last component "**" used to be a name pattern, which matched the
  // files of the folder before it alone. Rows: what was found before -> now.
  struct Case {
    const char* name;
    const char* specification;
    Names names;  // below the start "t/"
  };
  const std::vector<Case> cases = {
      {"t/**: z.txt a.c -> the whole tree",
       "t/**",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", "b/b/deep.txt", ".hid/h.txt"}},
      {"t/**/b/**: b/b1.txt b/b2.c b/b/deep.txt -> the same",
       "t/**/b/**",
       {"b/b1.txt", "b/b2.c", "b/b/deep.txt"}},
      {"t/**/**: the whole tree -> the same",
       "t/**/**",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", "b/b/deep.txt", ".hid/h.txt"}},
      {"t/b/b/**: deep.txt -> deep.txt", "t/b/b/**", {"deep.txt"}},
      {"t/empty/**: none -> none", "t/empty/**", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walked walked =
        walk(c.specification, [](testing::FakePlatform& fake) {
          plant_tree(fake, "t");
          auto& dirs = fake.directory.directories;
          dirs["t/b/b/"] = dirs["t/b/b"];
          dirs["t/empty/"] = dirs["t/empty"];
        });
    EXPECT_EQ(walked.names, c.names);
    EXPECT_EQ(walked.out, c.names.empty() ? "No matching files.\r\n" : "");
  }
  // From the current folder: every file of the tree, paths below it.
  const Walked here =
      walk("**", [](testing::FakePlatform& fake) { plant_tree(fake, ""); });
  EXPECT_EQ(here.names, (Names{"z.txt", "a.c", "b/b1.txt", "b/b2.c",
                               "b/b/deep.txt", ".hid/h.txt"}));
  EXPECT_EQ(here.prefixes, Names(6, ""));
}

TEST(TreeWalk, FromTheCurrentFolderThePrefixIsEmpty) {
  const Walked walked = walk(
      "**/*.txt", [](testing::FakePlatform& fake) { plant_tree(fake, ""); });
  EXPECT_EQ(walked.names,
            (Names{"z.txt", "b/b1.txt", "b/b/deep.txt", ".hid/h.txt"}));
  EXPECT_EQ(walked.prefixes, Names(4, ""));
  EXPECT_EQ(walked.opened, (Names{".", "b", "b/b", ".hid", "empty"}));
}

TEST(TreeWalk, ThePrefixIsTheStartAsTypedAndTheNameThePathBelowIt) {
  struct Case {
    const char* specification;
    const char* prefix;
    Names names;
  };
  const Case cases[] = {
      {"t/**/*.c", "t/", {"a.c", "b/b2.c"}},
      {"t/**/b/*.txt", "t/", {"b/b1.txt", "b/b/deep.txt"}},
      {"t/b/**/*.txt", "t/b/", {"b1.txt", "b/deep.txt"}},
      {"t//b/**/*.txt", "t//b/", {"b1.txt", "b/deep.txt"}},
      {"**/*.c", "", {"a.c", "b/b2.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    const Walked walked =
        walk(c.specification, [](testing::FakePlatform& fake) {
          plant_tree(fake, "t");
          plant_tree(fake, "");
          // The starting folder is opened as typed, with its "/".
          auto& dirs = fake.directory.directories;
          dirs["t/b/"] = dirs["t/b"];
          dirs["t//b/"] = dirs["t/b"];
          dirs["t//b/b"] = dirs["t/b/b"];
        });
    EXPECT_EQ(walked.names, c.names);
    EXPECT_EQ(walked.prefixes, Names(c.names.size(), c.prefix));
  }
}

TEST(TreeWalk, UnreadableFolderIsPassedOverAndTold) {
  struct Case {
    const char* name;
    std::string failing;
    int error;
    std::string err;
    Names names;
    bool while_listed = false;  // opens, then fails after its entries
  };
  const std::vector<Case> cases = {
      {"a folder below the start",
       "t/b",
       EACCES,
       "kws: cannot read folder t/b (Permission denied)\r\n",
       {"z.txt", "a.c", ".hid/h.txt"}},
      {"a folder two levels down",
       "t/b/b",
       EIO,
       "kws: cannot read folder t/b/b (Input/output error)\r\n",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", ".hid/h.txt"}},
      {"an empty folder that vanished",
       "t/empty",
       ENOENT,
       "kws: cannot read folder t/empty (No such file or directory)\r\n",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", "b/b/deep.txt", ".hid/h.txt"}},
      {"a folder that breaks off while listed",
       "t/b",
       EIO,
       "kws: cannot read folder t/b (Input/output error)\r\n",
       {"z.txt", "a.c", "b/b1.txt", "b/b2.c", ".hid/h.txt"},
       true},
      {"the start breaking off is not told",
       "t/",
       EIO,
       "",
       {"z.txt", "a.c"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walked walked = walk("t/**/*", [&c](testing::FakePlatform& fake) {
      plant_tree(fake, "t");
      (c.while_listed ? fake.directory.read_failures
                      : fake.directory.failures)[c.failing] = c.error;
    });
    EXPECT_EQ(walked.exit_code, -1);
    EXPECT_EQ(walked.names, c.names);
    EXPECT_EQ(walked.out, "");
    EXPECT_EQ(walked.err, c.err);
  }
}

TEST(TreeWalk, NothingFoundAfterUnreadableFoldersSaysSo) {
  const Walked walked = walk("t/**/*", [](testing::FakePlatform& fake) {
    fake.directory.directories["t/"] = {folder("x"), folder("y")};
    fake.directory.failures["t/x"] = EACCES;
    fake.directory.failures["t/y"] = EACCES;
  });
  EXPECT_EQ(walked.out, "No matching files.\r\n");
  EXPECT_EQ(walked.err,
            "kws: cannot read folder t/x (Permission denied)\r\n"
            "kws: cannot read folder t/y (Permission denied)\r\n");
}

TEST(TreeWalk, UnreadableStartIsJustNoMatch) {
  const Walked walked = walk("t/**/*", [](testing::FakePlatform& fake) {
    fake.directory.failures["t/"] = EACCES;
  });
  EXPECT_TRUE(walked.names.empty());
  EXPECT_EQ(walked.out, "No matching files.\r\n");
  EXPECT_EQ(walked.err, "");
}

// A chain of folders d/d/d/... `levels` deep under "t/", with f.txt in each.
void plant_chain(testing::FakePlatform& fake, std::size_t levels) {
  std::string path = "t";
  fake.directory.directories["t/"] = {file("f.txt"), folder("d")};
  for (std::size_t level = 1; level <= levels; ++level) {
    path += "/d";
    fake.directory.directories[path] = {file("f.txt"), folder("d")};
  }
}

TEST(TreeWalk, OneOpenListingPerLevelUpToTheDepthLimit) {
  testing::FakePlatform fake;
  plant_chain(fake, max_tree_depth + 5);
  testing::RecordedFiles found;
  EXPECT_EQ(fake.walk("t/**/f.txt", found, to_a_file()), -1);
  Names expected = {"f.txt"};
  std::string below;
  for (std::size_t level = 1; level <= max_tree_depth; ++level) {
    below += "d/";
    expected.push_back(below + "f.txt");
  }
  EXPECT_EQ(found.names, expected);
  EXPECT_EQ(fake.err.text, "kws: cannot read folder t/" + below +
                               "d (more than 100 folders below the start)\r\n");
  EXPECT_EQ(fake.directory.most_open, max_tree_depth + 1);
}

TEST(TreeWalk, NamedFoldersBeyondTheDepthLimitMatchNothing) {
  std::string specification = "t/**/";
  for (std::size_t level = 0; level <= max_tree_depth; ++level) {
    specification += "d/";
  }
  const Walked walked =
      walk(specification + "f.txt",
           [](testing::FakePlatform& fake) { plant_chain(fake, 3); });
  EXPECT_TRUE(walked.names.empty());
  EXPECT_EQ(walked.out, "No matching files.\r\n");
  EXPECT_EQ(walked.err, "");
}

TEST(TreeWalk, FoldersNotHoldingMatchesAreListedOnce) {
  // Only folders whose steps are all passed are read for files; every
  // folder is opened once.
  const Walked walked = walk("t/**/b/**/b/*", plant_t);
  EXPECT_EQ(walked.opened, (Names{"t/", "t/b", "t/b/b", "t/.hid", "t/empty"}));
  EXPECT_EQ(walked.names, (Names{"b/b/deep.txt"}));
}

// A folder whose files are taken is listed once while the names of its
// subfolders fit in the room the walk keeps for them, and twice when they
// do not; the files and folders come in the same order either way.
TEST(TreeWalk, EachFolderIsListedOnceWhileItsSubfolderNamesFit) {
  struct Case {
    const char* name;
    std::size_t folders;       // under t/, each with g.txt
    std::size_t length;        // of their names
    std::size_t inner;         // folders in each of them, each with h.txt
    std::size_t inner_length;  // of their names
    bool all_fit;
  };
  const std::size_t name_room = kept_folder_bytes / 256;
  const std::vector<Case> cases = {
      {"a few folders", 3, 10, 2, 5, true},
      {"the names of t/ fill the room but for the inner ones", name_room - 1,
       255, 1, 8, true},
      {"the names of t/ do not fit", name_room + 2, 255, 2, 8, false},
      {"the inner names do not fit in what t/ left", name_room - 3, 255, 12,
       250, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto named = [](std::size_t i, std::size_t length) {
      std::string name = std::to_string(i) + "_";
      name.resize(length, 'x');
      return name;
    };
    Names names = {"f.txt"};
    Names opened = {"t/"};
    std::size_t entries = 2;
    const Walked walked = walk("t/**/*", [&](testing::FakePlatform& fake) {
      auto& dirs = fake.directory.directories;
      dirs["t/"] = {file("f.txt")};
      // Listed from the last to the first, as no sorting would.
      for (std::size_t i = c.folders; i-- > 0;) {
        const std::string top = named(i, c.length);
        dirs["t/"].push_back(folder(top));
        names.push_back(top + "/g.txt");
        opened.push_back("t/" + top);
        dirs["t/" + top] = {file("g.txt")};
        entries += 3;
        for (std::size_t j = 0; j < c.inner; ++j) {
          const std::string below = top + "/" + named(j, c.inner_length);
          dirs["t/" + top].push_back(folder(named(j, c.inner_length)));
          dirs["t/" + below] = {file("h.txt")};
          names.push_back(below + "/h.txt");
          opened.push_back("t/" + below);
          entries += 3;
        }
      }
    });
    EXPECT_TRUE(walked.names == names);
    EXPECT_TRUE(walked.opened == opened);
    EXPECT_EQ(walked.err, "");
    // Each listing's entries and its end, once or more.
    if (c.all_fit) {
      EXPECT_EQ(walked.listed, entries);
    } else {
      EXPECT_GT(walked.listed, entries);
    }
  }
}

TEST(TreeWalk, CtrlCEndsTheWalkBetweenFolders) {
  interrupt_requested = 1;
  const Walked walked = walk("t/**/*", plant_t);
  interrupt_requested = 0;
  EXPECT_EQ(walked.exit_code, 1);
  EXPECT_TRUE(walked.names.empty());
  EXPECT_EQ(walked.out, "");
}

TEST(TreeWalk, MessagesOnTheScreenCountTowardsThePause) {
  testing::FakePlatform fake;
  fake.platform.stderr_is_terminal = true;
  auto& top = fake.directory.directories["t/"];
  std::string err;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "x" + std::to_string(i);
    top.push_back(folder(name));
    fake.directory.failures["t/" + name] = EACCES;
    if (i == 24) err += "-- More --\r\n";
    err += "kws: cannot read folder t/" + name + " (Permission denied)\r\n";
  }
  fake.keys.keys = {' '};
  testing::RecordedFiles found;
  EXPECT_EQ(fake.walk("t/**/*", found, SearchSettings{}), -1);
  EXPECT_EQ(fake.err.text, err);
  EXPECT_EQ(fake.out.text, "No matching files.\r\n");
}

TEST(TreeWalk, FileWhosePathIsLongerThanTheSystemOpensIsTakenInItsFolder) {
  const std::string deep(4000, 'd');
  const std::string wide = std::string(100, 'w') + ".txt";
  const Walked walked = walk("t/**/*.txt", [&](testing::FakePlatform& fake) {
    fake.directory.directories["t/"] = {folder(deep), file("z.txt")};
    fake.directory.directories["t/" + deep] = {file(wide), file("f.txt")};
  });
  EXPECT_EQ(walked.names, (Names{"z.txt", deep + "/" + wide, deep + "/f.txt"}));
  EXPECT_EQ(walked.err, "");
}

}  // namespace
}  // namespace kws
