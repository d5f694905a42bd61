// Line matching: whether a compiled string begins at a position, and what a
// hit leads to in the plain and all-strings modes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "and_window.h"
#include "scan_state.h"
#include "settings.h"
#include "terms.h"

namespace kws {

class Listing;

// What test_position returns when no string begins at the position.
inline constexpr int no_hit = -1;

// The slot of the first string that matches at `position` of the scan's
// data, or no_hit. Under option h the data bytes it compares lose bit 7.
int test_position(const SearchSettings& settings, const Tables& tables,
                  ScanState& scan, std::size_t position);

// Whether test_position would find one of the strings `slots` (bit k for
// slot k) at `position` of `data` (`length` bytes valid), without changing
// the data; not for option h.
bool some_string_matches(const SearchSettings& settings, const Tables& tables,
                         const std::uint8_t* data, std::size_t length,
                         std::size_t position, std::uint16_t slots);

// The first of the strings `slots` (bit k for slot k) that test_position
// would find at `position` of `data` (`length` bytes valid), or no_hit;
// reads the data only (not for option h).
int first_matching_slot(const SearchSettings& settings, const Tables& tables,
                        const std::uint8_t* data, std::size_t length,
                        std::size_t position, std::uint16_t slots);

// For each byte value, the slots (bit k for slot k) whose string may begin
// with it as test_position compares it without option h: every other
// string fails at that byte.
std::array<std::uint16_t, 256> slots_by_first_byte(
    const SearchSettings& settings, const Tables& tables);

// The group masks of every string present anywhere in `text`.
std::uint16_t all_strings_mask(const SearchSettings& settings,
                               const Tables& tables, std::string_view text);

// all_strings_mask, or with `until_missing` set a mask that is short of
// all_mask as soon as one term is found missing.
std::uint16_t strings_mask(const SearchSettings& settings, const Tables& tables,
                           std::string_view text, bool until_missing);

// Copies the current line into hit_line for a hit at `position`.
void build_hit_line(ScanState& scan, std::size_t position);
// Copies the current line up to `end`, where its text is known to stop,
// into hit_line: what build_hit_line copies when no CR, LF or NUL lies
// between the line's start and the hit and `end` lies within its reach.
void copy_hit_line_to(ScanState& scan, std::size_t end);

// Acts on a hit of string `slot` at `position`; returns where the scan goes
// on. It may finish the file (option f, a completed document).
class HitHandler {
 public:
  // `settle_lines`: the fast scanner's handler, which settles a short line
  // at its first hit and copies lines in bulk; the reference scanner's
  // takes every hit by itself, a byte at a time, as the oracle of both.
  HitHandler(const SearchSettings& settings, const Tables& tables,
             Listing& listing, AndWindow& and_window, bool settle_lines)
      : settings_(settings),
        tables_(tables),
        listing_(listing),
        and_window_(and_window),
        settle_lines_(settle_lines),
        first_byte_slots_(slots_by_first_byte(settings, tables)) {
    for (std::size_t byte = 0; byte < first_byte_groups_.size(); ++byte) {
      for (unsigned bits = first_byte_slots_[byte]; bits != 0;
           bits &= bits - 1) {
        first_byte_groups_[byte] |=
            tables.patterns
                .group_mask[static_cast<std::size_t>(std::countr_zero(bits))];
      }
    }
  }

  // slots_by_first_byte of the search's strings.
  const std::array<std::uint16_t, 256>& first_byte_slots() const {
    return first_byte_slots_;
  }

  // Marks the line, copies it and hands the hit to the active mode.
  std::size_t handle_hit(ScanState& scan, WindowState& window,
                         std::size_t position, int slot);

 private:
  // What short_line_end returns for a line it cannot settle at once.
  static constexpr std::size_t not_short = static_cast<std::size_t>(-1);
  // The end (the line end, or the end of the data) of the current line
  // when no byte of it from `position` on reaches the break threshold or a
  // NUL, else not_short.
  static std::size_t short_line_end(const ScanState& scan,
                                    std::size_t position);
  // short_line_end for the modes that list the line's copy: when it
  // returns an end, hit_line holds the line up to it (copy_hit_line_to),
  // made in the same pass that found the end.
  static std::size_t copy_short_line(ScanState& scan, std::size_t position);
  // The slot that the scan would find at `position`, or no_hit; reads the
  // data only (not for option h).
  int slot_at(const ScanState& scan, std::size_t position) const;
  // Acts on the hit at `position` and every later one of the current line,
  // which ends at `end` (short_line_end), copied already into hit_line
  // unless in the window mode; returns where the scan goes on.
  std::size_t settle_line(ScanState& scan, WindowState& window,
                          std::size_t position, int slot, std::size_t end);
  // all_strings_mask of `text`, remembered for the next hit.
  std::uint16_t line_mask(std::string_view text);
  // Where the plain modes resume after reporting the line of `position`.
  std::size_t skip_reported_line(ScanState& scan, std::size_t position) const;

  const SearchSettings& settings_;
  const Tables& tables_;
  Listing& listing_;
  AndWindow& and_window_;
  bool settle_lines_;
  std::array<std::uint16_t, 256> first_byte_slots_;
  // For each byte value, the groups of the strings that may begin with it.
  std::array<std::uint16_t, 256> first_byte_groups_{};
  std::array<char, hit_line_size> last_text_{};
  std::size_t last_text_length_ = static_cast<std::size_t>(-1);
  std::uint16_t last_mask_ = 0;
};

}  // namespace kws
