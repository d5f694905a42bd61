// The AND searches over more than one line: the window mode with its
// balancing and separators, and the whole-document mode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scan_state.h"
#include "terms.h"

namespace kws {

class Listing;

// Characters of a found line that a document entry keeps.
inline constexpr std::size_t doc_line_length = 79;

// What the window and document modes remember while a file is searched.
struct WindowState {
  bool window_waiting = false;  // a satisfied window waits to be balanced
  std::uint16_t doc_mask = 0;   // group masks hit so far in the document
  std::array<std::array<char, doc_line_length>, max_strings> doc_lines{};
  std::array<std::uint8_t, max_strings> doc_line_length_of{};
  std::array<std::uint64_t, max_strings> doc_line_no{};

  // Forgets everything; at the start of every file.
  void reset();
};

// The window and document modes of one run.
class AndWindow {
 public:
  AndWindow(std::int16_t span, const PatternTable& patterns, Listing& listing)
      : span_(span), patterns_(patterns), listing_(listing) {}

  // After a hit: shows the window when it holds every term.
  void window_step(ScanState& scan, WindowState& state);
  // Lists a satisfied window once it is balanced; else leaves it waiting.
  void show_window(ScanState& scan, WindowState& state);
  // At the end of a file: a window still waiting is listed as it stands.
  void finish_file(ScanState& scan, WindowState& state);
  // After a hit of string `slot` in document mode; finishes the file when
  // every term has been found.
  void document_step(ScanState& scan, WindowState& state, int slot);

 private:
  // Lists the window's lines not yet shown, then the separator.
  void list_window(ScanState& scan, WindowState& state);

  std::int16_t span_;
  const PatternTable& patterns_;
  Listing& listing_;
};

}  // namespace kws
