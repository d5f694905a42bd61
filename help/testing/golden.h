// Golden screens for tests: reading help/tests/golden/<label>.screen and
// comparing a picture with it (format: see memory_console.h).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "screen_buffer.h"

namespace helpview::testing {

// The path of the golden screen file of a label.
std::string golden_path(std::string_view label);

// The text of the golden screen file of a label; nullopt if it is missing.
std::optional<std::string> read_golden(std::string_view label);

// Compares a golden text with a rendered one; on a difference, names the
// first differing line and shows both texts.
::testing::AssertionResult same_golden_text(std::string_view expected,
                                            std::string_view actual);

// Whether the picture equals the golden screen of the label, whole.
::testing::AssertionResult matches_golden(const ScreenBuffer& screen,
                                          std::string_view label);

}  // namespace helpview::testing
