// Wildcard names, the path prefix and the directory walk.
#include "file_list.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace kws {
namespace {

TEST(FileList, PathPrefixEndsAtTheLastSlash) {
  struct Case {
    const char* specification;
    const char* prefix;
  };
  const Case cases[] = {
      {"teams.txt", ""},        {"T*.TXT", ""}, {"data/teams.txt", "data/"},
      {"/a/b/c*.txt", "/a/b/"}, {"/", "/"},     {"dir/", "dir/"},
      {"a\\b.txt", ""},         {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    EXPECT_EQ(path_prefix(c.specification), c.prefix);
  }
}

TEST(FileList, NamesMatchWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"teams.txt", "TEAMS.TXT", true},
      {"T*.TXT", "teams.txt", true},
      {"*.*", "README", true},
      {"*.*", ".hidden", true},
      {"a*.*", "abc", false},
      {"a*.*", "a.b", true},
      {"*", "anything at all", true},
      {"*", "", true},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "a.b.txt", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"[ab].txt", "[ab].txt", true},
      {"[ab].txt", "a.txt", false},
      {"\xC9T\xC9.txt", "\xC9t\xC9.TXT", true},
      {"\xE9.txt", "\xC9.txt", false},
      {"with space?", "with spaces", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(name_matches(c.pattern, c.name), c.matches);
  }
}

TEST(FileList, SearchesMatchingRegularFilesInDirectoryOrder) {
  testing::FakePlatform fake;
  fake.directory.directories["data/"] = {
      {"b.txt", true}, {"sub.txt", false}, {"a.txt", true}, {"c.doc", true}};
  fake.file.files["data/b.txt"] = "x";
  fake.file.files["data/a.txt"] = "x";
  fake.file.files["data/c.doc"] = "x";
  EXPECT_EQ(fake.run({"zzz", "data/*.txt"}), 0);
  EXPECT_EQ(fake.out.text,
            "+- Searching> data/b.txt\r\n+- Searching> data/a.txt\r\n");
  EXPECT_EQ(fake.file.opened,
            (std::vector<std::string>{"data/b.txt", "data/a.txt"}));
}

TEST(FileList, NothingMatchingIsReported) {
  struct Case {
    const char* specification;
  };
  const Case cases[] = {{"none.txt"}, {"sub.txt"}, {"missing/x.txt"}, {""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    testing::FakePlatform fake;
    fake.directory.directories["."] = {{"sub.txt", false}, {"a.txt", true}};
    EXPECT_EQ(fake.run({"zzz", c.specification}), 0);
    EXPECT_EQ(fake.out.text, "No matching files.\r\n");
  }
}

}  // namespace
}  // namespace kws
