#include "testing/unit_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kws::testing {

SearchSettings settings_with(const std::string& letters) {
  SearchSettings settings;
  if (!letters.empty()) {
    EXPECT_TRUE(read_option("-" + letters, settings));
  }
  return settings;
}

void load_first_read(ScanState& scan, std::string_view data) {
  scan.scan_buffer.start([&](std::uint8_t* into, std::size_t size) {
    const std::size_t count = std::min(size, data.size());
    std::copy_n(data.begin(), count, into);
    data.remove_prefix(count);
    return count;
  });
}

}  // namespace kws::testing
