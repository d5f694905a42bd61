// End-to-end tests of the command line: argument counts, options, terms,
// the header line, the limits on strings, and every message and exit code.
#include <string>
#include <vector>

#include "kws_runner.h"

namespace kws::cli {
namespace {

// One command line run in a folder holding f.txt with the given bytes.
struct CliCase {
  // Goes into the trace of check_case, so a failure in a table of many rows names the row it came
  // from.
  const char* name;
  // The file to search comes last. Rows that test missing arguments leave it out, though f.txt is
  // still written to the folder.
  std::vector<std::string> args;
  std::string data;  // contents of f.txt
  std::string out;   // expected standard output
  std::string err;   // expected standard error
  // 1 in the rows whose command line is rejected, 0 in those that get as far as looking for files,
  // whether or not something is found.
  int exit_code;
};

// Runs the case with standard output to a file and to a pipe; both must give
// the same bytes.
void check_case(const CliCase& c) {
  SCOPED_TRACE(c.name);
  // Both runs share this folder, so the second one reads the same f.txt as the first. Each case
  // gets a folder of its own, and no case depends on what an earlier one wrote.
  TempDir dir;
  dir.write("f.txt", c.data);
  for (const StdoutKind where : {StdoutKind::file, StdoutKind::pipe}) {
    SCOPED_TRACE(where == StdoutKind::file ? "stdout is a file"
                                           : "stdout is a pipe");
    // EXPECT, not ASSERT: a mismatch with the file still lets the pipe run follow, and the inner
    // trace tells which of the two failed.
    EXPECT_TRUE(run_gave(run_kws(c.args, dir.path(), where), c.out, c.err,
                         c.exit_code));
  }
}

// The count must not be negative, since the cast to an unsigned size would make it huge. It counts
// the copies alone: with_file(repeated("abc", 14)) is fifteen arguments.
std::vector<std::string> repeated(const std::string& arg, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), arg);
}

// Takes its list by value, so the append touches only the copy. The name goes at the end because
// kws reads its last argument as the file.
std::vector<std::string> with_file(std::vector<std::string> args) {
  args.emplace_back("f.txt");
  return args;
}

// "a/b/c/..." with this many one-letter alternatives.
std::string alternatives(int count) {
  std::string term;
  for (int i = 0; i < count; ++i) {
    // The slash goes before every letter but the first, so no empty string arises at either end: a
    // count of 3 gives "a/b/c".
    if (i > 0) term += '/';
    // Letters run on from a, so a count above 26 would leave the alphabet. With 16 the last one is
    // p, which the limit test relies on when it expects the line "pq" to be found.
    term += static_cast<char>('a' + i);
  }
  return term;
}

// The rows also fix the order of the checks: the argument count first, then unknown options, then
// a missing term. So "-x" alone gets the bare usage text, as one argument is too few, while "-x
// f.txt" gets the unknown option message. In "-w -c" the last argument stands in the file's place,
// which leaves one option and no term.
TEST(CommandLine, RejectedCommandLinesShowTheUsageText) {
  const std::string& usage = usage_text();
  const std::string excessive = "\r\nExcessive parameters\r\n\r\n" + usage;
  // The usage text follows the message directly; no line end is added between them, unlike in the
  // message above.
  const std::string unknown = "Unknown option requested." + usage;
  const std::vector<CliCase> cases = {
      {"no arguments", {}, "abc\n", "", usage, 1},
      {"one argument", {"abc"}, "abc\n", "", usage, 1},
      {"one unknown option alone", {"-x"}, "abc\n", "", usage, 1},
      {"options but no term", {"-a", "f.txt"}, "abc\n", "", usage, 1},
      {"only options, the file's place included",
       {"-w", "-c"},
       "abc\n",
       "",
       usage,
       1},
      {"fifteen arguments", with_file(repeated("abc", 14)), "abc\n", "",
       excessive, 1},
      {"fifteen arguments beat an unknown option", with_file([] {
         // One "-x", 13 terms and the f.txt that with_file adds make 1 + 13 + 1 = 15 arguments.
         // Both faults are present, and only the message about the count may appear.
         auto a = repeated("abc", 13);
         a.insert(a.begin(), "-x");
         return a;
       }()),
       "abc\n", "", excessive, 1},
      {"unknown option letter",
       {"-x", "abc", "f.txt"},
       "abc\n",
       "",
       unknown,
       1},
      {"dash inside an option argument",
       {"-a-", "abc", "f.txt"},
       "abc\n",
       "",
       unknown,
       1},
      {"unknown option with no term", {"-x", "f.txt"}, "abc\n", "", unknown, 1},
      {"unknown option in a later option argument",
       {"-a", "-lq", "abc", "f.txt"},
       "abc\n",
       "",
       unknown,
       1},
  };
  for (const CliCase& c : cases) check_case(c);
}

TEST(CommandLine, EveryLetterOutsideTheTableIsUnknown) {
  const std::string unknown = "Unknown option requested." + usage_text();
  // The letters left out, in both cases, are a, b, c, d, f, h, l, p, t, u and w. Digits are left
  // out too, since an argument such as "-l2" is accepted. A new option letter has to be taken out
  // of this string in both cases.
  const std::string letters = "egijkmnoqrsvxyzEGIJKMNOQRSVXYZ?=+./:";
  TempDir dir;
  // The line matches the term used below, so an option wrongly accepted would show up as a listing
  // on standard output, besides the missing message.
  dir.write("f.txt", "abc\n");
  for (const char letter : letters) {
    const std::string option = std::string("-") + letter;
    SCOPED_TRACE(option);
    EXPECT_TRUE(run_gave(run_kws({option, "abc", "f.txt"}, dir.path()), "",
                         unknown, 1));
  }
}

TEST(CommandLine, KnownOptionsAreAcceptedInEitherCase) {
  // Each of these runs a search of f.txt; none is rejected.
  const std::string listing = searching("f.txt") + crlf_lines({"abc"});
  // Apart from the row for L, the listing is the one a search without options gives, so these rows
  // show that the letters are accepted, not what they do. Thirteen terms and f.txt make 14
  // arguments, the highest count that passes; one more is rejected as excessive.
  const std::vector<CliCase> cases = {
      {"lower-case letters",
       {"-bcfhw", "abc", "f.txt"},
       "abc\n",
       listing,
       "",
       0},
      {"upper-case letters",
       {"-BCFHW", "abc", "f.txt"},
       "abc\n",
       listing,
       "",
       0},
      {"a lone dash sets nothing",
       {"-", "abc", "f.txt"},
       "abc\n",
       listing,
       "",
       0},
      {"an option given twice",
       {"-b", "-b", "abc", "f.txt"},
       "abc\n",
       listing,
       "",
       0},
      {"upper-case L numbers lines",
       {"-L", "abc", "f.txt"},
       "x\nabc\n",
       searching("f.txt") + crlf_lines({"2:abc"}),
       "",
       0},
      {"fourteen arguments are accepted", with_file(repeated("b", 13)),
       "abc\nxyz\n",
       crlf_lines({"SEARCHING FOR: b, b, b, b, b, b, b, b, b, b, b, b, b, "}) +
           listing,
       "", 0},
  };
  for (const CliCase& c : cases) check_case(c);
}

TEST(CommandLine, TermsAfterTheFirstTermAreNeverOptions) {
  // In the first row "-c" finds the line "x -c y", so it is searched for although the header
  // leaves it out. In the second the quote is the argument's first character, which keeps it from
  // being read as an option; the string searched for is -x without its quotes, while the header
  // shows them.
  const std::vector<CliCase> cases = {
      {"-c is a term once a term was seen",
       {"abc", "-c", "f.txt"},
       "x -c y\nnone\nABC\n",
       crlf_lines({"SEARCHING FOR: abc, "}) + searching("f.txt") +
           crlf_lines({"x -c y", "ABC"}),
       "",
       0},
      {"a quoted dash term is searched, not read as an option",
       {"\"-x\"", "y", "f.txt"},
       "a -x b\nnothing\n",
       crlf_lines({"SEARCHING FOR: \"-x\", y, "}) + searching("f.txt") +
           crlf_lines({"a -x b"}),
       "",
       0},
  };
  for (const CliCase& c : cases) check_case(c);
}

TEST(CommandLine, HeaderLineListsTheTermsAsTyped) {
  // Holds none of the strings searched for below, so the body is just the file's own header and
  // any difference lies in the line under test.
  const std::string data = "nothing here\n";
  const std::string body = searching("f.txt");
  const std::string long_term(31, 'q');
  std::string long_header = "SEARCHING FOR: ";
  // Each round adds 31 + 2 characters, so the line is 15 + 13 * 33 = 444 characters long before
  // its line end. 31 is the longest string accepted, and 13 terms with f.txt are the most
  // arguments accepted.
  for (int i = 0; i < 13; ++i) long_header += long_term + ", ";
  // A header needs at least two terms, not two strings: "a/b" alone gets none. A term left out for
  // its dash still counts, so "abc -c" writes a header naming only abc. Every term is followed by
  // a comma and a blank, the last one too, which is why two blanks stand before "- AND -".
  const std::vector<CliCase> cases = {
      {"and search",
       {"-a", "new", "york", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: new, york,  - AND -"}) + body,
       "",
       0},
      {"alternatives",
       {"ny/jets", "giants", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: ny/jets, giants, "}) + body,
       "",
       0},
      {"a term that begins with a dash is left out",
       {"abc", "-c", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: abc, "}) + body,
       "",
       0},
      {"quotes and doubled slashes stay",
       {"\"a b\"", "a//b", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: \"a b\", a//b, "}) + body,
       "",
       0},
      {"an argument holding a blank is one term",
       {"new york", "x", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: new york, x, "}) + body,
       "",
       0},
      {"an empty term",
       {"", "x", "f.txt"},
       data,
       crlf_lines({"SEARCHING FOR: , x, "}) + body,
       "",
       0},
      {"one term writes no header", {"abc", "f.txt"}, data, body, "", 0},
      {"one term with alternatives writes no header",
       {"a/b", "f.txt"},
       data,
       body,
       "",
       0},
      {"unix style writes no header",
       {"-u", "abc", "def", "f.txt"},
       data,
       "",
       "",
       0},
      {"a header of any length", with_file(repeated(long_term, 13)), data,
       crlf_lines({long_header}) + body, "", 0},
  };
  for (const CliCase& c : cases) check_case(c);
}

TEST(CommandLine, TermsCompileIntoTheirStrings) {
  const std::string f = searching("f.txt");
  // Slashes are read from the left in pairs: "a///b" gives "a/" and "b", so the line "a" is not
  // listed. A leading quote is dropped and the string ends at the next quote or at the end of the
  // argument. An empty string stops the list for later terms as well: "/abc" with x finds nothing,
  // while "abc/" with x still finds abc but not x.
  const std::vector<CliCase> cases = {
      {"a doubled slash stands for one slash",
       {"a//b", "f.txt"},
       "ab\na/b\nb\n",
       f + crlf_lines({"a/b"}),
       "",
       0},
      {"alternatives each find their lines",
       {"ny/jets", "f.txt"},
       "NY giants\nno\nthe jets\n",
       f + crlf_lines({"NY giants", "the jets"}),
       "",
       0},
      {"a leading quote ends at the next quote",
       {"\"abc\"def", "f.txt"},
       "xabcx\nabc\"def\n",
       f + crlf_lines({"xabcx", "abc\"def"}),
       "",
       0},
      {"a leading quote without a closing one",
       {"\"abc", "f.txt"},
       "abc\n\"abc\n",
       f + crlf_lines({"abc", "\"abc"}),
       "",
       0},
      {"a quote not at the start is an ordinary character",
       {"abc\"def", "f.txt"},
       "abc\nabc\"def\n",
       f + crlf_lines({"abc\"def"}),
       "",
       0},
      {"slashes inside quotes still part alternatives",
       {"\"a/b\"", "f.txt"},
       "a\nb\nc\n",
       f + crlf_lines({"a", "b"}),
       "",
       0},
      {"three slashes: a doubled one, then a single one",
       {"a///b", "f.txt"},
       "a/\nb\na\n",
       f + crlf_lines({"a/", "b"}),
       "",
       0},
      {"a lone slash makes two empty strings",
       {"/", "f.txt"},
       "a/b\n/\n",
       f,
       "",
       0},
      {"quoted blanks are part of the string",
       {"\"b c\"", "f.txt"},
       "abc\nab cd\n",
       f + crlf_lines({"ab cd"}),
       "",
       0},
      {"an empty first string finds nothing at all",
       {"/abc", "x", "f.txt"},
       "abc\nx\n",
       crlf_lines({"SEARCHING FOR: /abc, x, "}) + f,
       "",
       0},
      {"an empty string ends the strings that are tried",
       {"abc/", "x", "f.txt"},
       "abc\nx\n",
       crlf_lines({"SEARCHING FOR: abc/, x, "}) + f + crlf_lines({"abc"}),
       "",
       0},
      {"a term that is empty after its quotes",
       {"\"\"", "f.txt"},
       "abc\n\"\"\n",
       f,
       "",
       0},
  };
  for (const CliCase& c : cases) check_case(c);
}

// At most 16 strings are allowed over all terms together, each of at most 31 characters. Length is
// measured on the string that is searched for, not on what was typed: 30 letters and "//" are 32
// typed characters but a string of 31.
TEST(CommandLine, LimitsOnStringsAreCheckedBeforeAnySearch) {
  const std::string& usage = usage_text();
  const std::string too_many = "Too many strings." + usage;
  const std::string too_long = "String too long." + usage;
  const std::string s31(31, 'a');
  const std::string s32(32, 'a');
  const std::string f = searching("f.txt");
  // Where the string of 32 letters is rejected, f.txt holds that very string, so cutting it to 31
  // and searching anyway would produce a listing and fail the row. A 32-letter string followed by
  // 16 alternatives breaks both limits, and the length is reported because that string comes
  // first.
  const std::vector<CliCase> cases = {
      {"seventeen alternatives",
       {alternatives(17), "f.txt"},
       "abc\n",
       "",
       too_many,
       1},
      {"sixteen alternatives",
       {alternatives(16), "f.txt"},
       "zzz\npq\n",
       f + crlf_lines({"pq"}),
       "",
       0},
      {"seventeen strings over nine terms", with_file([] {
         // Eight terms of two strings and one of a single string: 8 * 2 + 1 = 17, though no term
         // by itself comes near the limit.
         auto a = repeated("x/y", 8);
         a.emplace_back("z");
         return a;
       }()),
       "abc\n", "", too_many, 1},
      {"a string of 32 characters",
       {s32, "f.txt"},
       s32 + "\n",
       "",
       too_long,
       1},
      {"a string of 31 characters",
       {s31, "f.txt"},
       s31 + "\n",
       f + crlf_lines({s31}),
       "",
       0},
      {"an alternative of 32 characters",
       {"x/" + s32, "f.txt"},
       "abc\n",
       "",
       too_long,
       1},
      {"a doubled slash counts as one character",
       {std::string(30, 'a') + "//", "f.txt"},
       std::string(30, 'a') + "/\n",
       f + crlf_lines({std::string(30, 'a') + "/"}),
       "",
       0},
      {"a doubled slash in a string one too long",
       {s31 + "//", "f.txt"},
       "abc\n",
       "",
       too_long,
       1},
      {"the leading quote does not count",
       {"\"" + s31, "f.txt"},
       s31 + "\n",
       f + crlf_lines({s31}),
       "",
       0},
      {"what follows the closing quote does not count",
       {"\"" + s31 + "\"zzzz", "f.txt"},
       s31 + "\n",
       f + crlf_lines({s31}),
       "",
       0},
      {"a quote inside the string counts",
       {s31 + "\"", "f.txt"},
       "abc\n",
       "",
       too_long,
       1},
      {"the count is checked before the length",
       {alternatives(16), "b/" + s32, "f.txt"},
       "abc\n",
       "",
       too_many,
       1},
      {"strings are checked in command-line order",
       {s32, alternatives(16), "f.txt"},
       "abc\n",
       "",
       too_long,
       1},
      {"an unknown option comes before the limits",
       {"-x", alternatives(17), "f.txt"},
       "abc\n",
       "",
       "Unknown option requested." + usage,
       1},
      {"no header line is written before the limit fails",
       {"abc", alternatives(16), "f.txt"},
       "abc\n",
       "",
       too_many,
       1},
  };
  for (const CliCase& c : cases) check_case(c);
}

TEST(CommandLine, NothingFoundStillEndsWithZero) {
  // A file without a hit still gets its "Searching" line; a name that matches no file gets a
  // message instead, on standard output and not on standard error. The -u option drops the header
  // lines but not this message. The folder does hold f.txt, so the message is about the name
  // given, not about an empty folder.
  const std::vector<CliCase> cases = {
      {"no hit", {"zzz", "f.txt"}, "abc\n", searching("f.txt"), "", 0},
      {"no matching file",
       {"zzz", "nothing.txt"},
       "abc\n",
       crlf_lines({"No matching files."}),
       "",
       0},
      {"no matching file after the header",
       {"a", "b", "nothing.txt"},
       "abc\n",
       crlf_lines({"SEARCHING FOR: a, b, ", "No matching files."}),
       "",
       0},
      {"no matching file in unix style",
       {"-u", "zzz", "nothing.txt"},
       "abc\n",
       crlf_lines({"No matching files."}),
       "",
       0},
  };
  for (const CliCase& c : cases) check_case(c);
}

}  // namespace
}  // namespace kws::cli
