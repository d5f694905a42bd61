// The run of the help browser: the start sequence, then one screen after
// another until the user leaves.
#pragma once

#include "console.h"

namespace helpview {

// Shows the banner and the introduction, then the main menu, and moves from
// screen to screen as the keys select until one of the two ends.
[[noreturn]] void run_browser(Console& console);

}  // namespace helpview
