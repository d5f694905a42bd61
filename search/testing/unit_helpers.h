// Small helpers that several unit tests share; they report through
// GoogleTest, so only the unit tests link them.
#pragma once

#include <string>
#include <string_view>

#include "scan_state.h"
#include "settings.h"

namespace kws::testing {

// The settings of the option letters `letters` (none: the defaults), as
// "-" + letters on the command line sets them.
SearchSettings settings_with(const std::string& letters);

// Puts `data` into the scan's buffer as a file's first read would.
void load_first_read(ScanState& scan, std::string_view data);

}  // namespace kws::testing
