// The two ways the browser ends: the closing screen and exit_to_dos.
#pragma once

#include "console.h"

namespace helpview {

// Clears the screen, shows the banner with its thanks instead of the welcome
// and without the prompt, and ends with exit code 0, cursor at (1,24).
[[noreturn]] void show_closing_screen(Console& console);

// Keeps the keyword list page on screen, leaves only the reminder to type
// GSQ in the prompt area and ends with exit code 0, cursor at (1,24).
[[noreturn]] void exit_to_dos(Console& console);

}  // namespace helpview
