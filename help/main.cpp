// helpview: checks that it runs on a large enough terminal, then hands the
// terminal console to the browser, which ends the program itself.
#include <cstdio>
#include <string>

#include "flow.h"
#include "glyphs.h"
#include "terminal_console.h"

int main() {
  // Arguments are ignored: the browser takes no input but keys.
  const bool utf8 = helpview::locale_is_utf8();
  const std::string problem = helpview::terminal_problem();
  if (!problem.empty()) {
    std::fprintf(stderr, "helpview: %s\n", problem.c_str());
    return 1;
  }
  helpview::TerminalConsole console(utf8);
  helpview::run_browser(console);
}
