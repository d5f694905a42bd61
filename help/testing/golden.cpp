// Reading golden screens and comparing pictures with them.
#include "golden.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "memory_console.h"

namespace helpview::testing {
namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string golden_path(std::string_view label) {
  return std::string(HELPVIEW_GOLDEN_DIR) + "/" + std::string(label) +
         ".screen";
}

std::optional<std::string> read_golden(std::string_view label) {
  std::ifstream file(golden_path(label), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

::testing::AssertionResult same_golden_text(std::string_view expected,
                                            std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string_view> want = split_lines(expected);
  const std::vector<std::string_view> got = split_lines(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) {
    ++line;
  }
  auto result = ::testing::AssertionFailure();
  result << "screens differ first at line " << line + 1 << "\n";
  if (line < want.size()) result << "expected: " << want[line] << "\n";
  if (line < got.size()) result << "actual:   " << got[line] << "\n";
  result << "--- expected ---\n" << expected << "--- actual ---\n" << actual;
  return result;
}

::testing::AssertionResult matches_golden(const ScreenBuffer& screen,
                                          std::string_view label) {
  const std::optional<std::string> expected = read_golden(label);
  if (!expected) {
    return ::testing::AssertionFailure()
           << "no golden screen at " << golden_path(label);
  }
  return same_golden_text(*expected, render_golden(screen));
}

}  // namespace helpview::testing
