// The candidate filter of the fast scanner: a fingerprint of a few bytes
// at fixed offsets past a candidate, chosen among the strings' rarest
// bytes, rules out the candidates where no string can begin; the strings
// it lets through are compared in full.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "settings.h"
#include "terms.h"

namespace kws {

// The most bytes a fingerprint looks at, and the farthest offset past a
// candidate it may look at: the last byte of the longest string.
inline constexpr int max_probes = 4;
inline constexpr std::size_t max_probe_offset = max_string_length - 1;
// A bucket bit of the nibble tables stands for these strings (k, k + 8).
inline constexpr int bucket_count = 8;
// Every slot: the strings to stop for when the caller names none.
inline constexpr std::uint16_t every_slot = 0xFFFF;

// One byte of the fingerprint: the byte `offset` bytes past a candidate.
struct Probe {
  std::size_t offset = 0;
  // The strings (bit k for slot k) that the byte there leaves possible,
  // and those that the probe says nothing of (it lies past their end or
  // on a period): all that a byte outside the data leaves.
  std::array<std::uint16_t, 256> slots{};
  std::uint16_t unprobed = 0;
  // The same for the vector routine, a bit per bucket: the strings of a
  // bucket may fit a byte where the entries of its low and its high nibble
  // both hold the bucket's bit.
  std::array<std::uint8_t, 16> low{};
  std::array<std::uint8_t, 16> high{};
  // Whether the bytes that fit, for every string to stop for, are one byte
  // or one letter in both cases: those where (byte | or_mask) == value.
  // The vector routine then compares instead of looking nibbles up.
  bool one_value = false;
  std::uint8_t or_mask = 0;
  std::uint8_t value = 0;
};

// The full compare of one string, eight bytes at a time: the string
// matches where each word of the data, ORed with `ors` and ANDed with
// `ands`, is the word of `values`. A letter of a search that ignores case
// ORs in the bit that tells its cases apart; a period and the bytes past
// the string's end are ANDed away.
struct SlotCompare {
  static_assert(slot_size % 8 == 0, "a slot is whole words");
  static constexpr std::size_t words = slot_size / 8;
  std::array<std::uint64_t, words> ors{};
  std::array<std::uint64_t, words> ands{};
  std::array<std::uint64_t, words> values{};
  std::size_t length = 0;      // the string's bytes
  std::size_t word_count = 0;  // the words that hold them
};

// The candidate filter, built once from the compiled strings.
struct Fingerprint {
  // Unused under option h, where trying a string changes the data.
  bool active = false;
  // Every string to stop for has a byte under some probe, so that the
  // vector routine's probes rule out most bytes.
  bool vectored = false;
  // Every probe is of one value (Probe::one_value).
  bool compared = false;
  const SearchSettings* settings = nullptr;
  const Tables* tables = nullptr;
  // The strings the scan stops for; a candidate where only others begin
  // is passed over.
  std::uint16_t stop_slots = 0;
  int probe_count = 0;
  std::array<Probe, max_probes> probes{};
  // The farthest offset of a probe: the vector routine reads up to a block
  // and this many bytes past it.
  std::size_t reach = 0;
  std::array<SlotCompare, max_strings> compares{};
  // Where the owner of the filter counts the candidates that fit the
  // fingerprint and are then compared in full for nothing; none if it
  // does not.
  std::uint32_t* wasted_stops = nullptr;
};

// How often each byte value occurs in ordinary English and ASCII text, in
// parts per million bytes, as the filter's choice of probes weighs it.
std::uint32_t text_frequency(std::uint8_t byte);

// How often each byte value occurs in the data a filter is chosen for, in
// parts per million bytes.
using ByteFrequencies = std::array<std::uint32_t, 256>;
// The frequencies of text_frequency.
const ByteFrequencies& text_frequencies();
// The frequencies of the bytes of `sample`, leaned a little towards those
// of text: a byte the sample lacks is rare, not absent, in the data.
ByteFrequencies sample_frequencies(std::span<const std::uint8_t> sample);

// The offsets of the probes (at most max_probes, in the order chosen) that
// the filter for the strings `stop_slots` (bit k for slot k) looks at,
// chosen for data of `frequencies`.
struct ProbeOffsets {
  std::array<std::size_t, max_probes> offsets{};
  int count = 0;
  friend bool operator==(const ProbeOffsets&, const ProbeOffsets&) = default;
};
ProbeOffsets choose_probes(const SearchSettings& settings, const Tables& tables,
                           std::uint16_t stop_slots,
                           const ByteFrequencies& frequencies);

// The chance that a filter for the strings `stop_slots` with its probes at
// `offsets` lets a byte of data of `frequencies` through: the sum over the
// strings of the product of their shares under the probes.
double stop_chance(const SearchSettings& settings, const Tables& tables,
                   std::uint16_t stop_slots, const ProbeOffsets& offsets,
                   const ByteFrequencies& frequencies);

// The offsets that `filter` probes.
ProbeOffsets offsets_of(const Fingerprint& filter);

// Builds the filter for the compiled strings, to stop for the strings
// `stop_slots` (bit k for slot k) of them, with its probes chosen for data
// of `frequencies`; `tables` and `settings` must outlive it.
Fingerprint plan_fingerprint(
    const SearchSettings& settings, const Tables& tables,
    std::uint16_t stop_slots = every_slot,
    const ByteFrequencies& frequencies = text_frequencies());

// The strings to stop for (bit k for slot k) that may begin at `position`
// of `data` (`length` bytes valid), by the bytes under the probes; the
// full compare finds no other.
[[gnu::always_inline]] inline std::uint16_t fingerprint_slots(
    const Fingerprint& filter, const std::uint8_t* data, std::size_t length,
    std::size_t position) {
  unsigned slots = filter.stop_slots;
  for (int i = 0; i < filter.probe_count; ++i) {
    const Probe& probe = filter.probes[static_cast<std::size_t>(i)];
    const std::size_t at = position + probe.offset;
    slots &= at < length ? probe.slots[data[at]] : probe.unprobed;
  }
  return static_cast<std::uint16_t>(slots);
}

// Whether string `slot` begins at `position` of `data` (`length` bytes
// valid, position below length), as the matcher compares it; reads up to
// slot_size bytes from `position`, which may pass into the padding behind
// the data. Not for option h, nor the word test of option w.
[[gnu::always_inline]] inline bool slot_matches(const SlotCompare& compare,
                                                const std::uint8_t* data,
                                                std::size_t length,
                                                std::size_t position) {
  if (compare.length > length - position) return false;
  for (std::size_t w = 0; w < compare.word_count; ++w) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + position + 8 * w, sizeof word);
    if (((word | compare.ors[w]) & compare.ands[w]) != compare.values[w]) {
      return false;
    }
  }
  return true;
}

// The lowest of the strings `slots` that matches at `position`, with the
// word test of option w after the string, or -1: the full compare behind
// the fingerprint.
[[gnu::always_inline]] inline int first_slot_matching(const Fingerprint& filter,
                                                      const std::uint8_t* data,
                                                      std::size_t length,
                                                      std::size_t position,
                                                      std::uint16_t slots) {
  for (unsigned bits = slots; bits != 0; bits &= bits - 1) {
    const int slot = std::countr_zero(bits);
    const SlotCompare& compare =
        filter.compares[static_cast<std::size_t>(slot)];
    if (!slot_matches(compare, data, length, position)) continue;
    if (!filter.settings->word_only) return slot;
    const std::size_t after = position + compare.length;
    if (after >= length || !filter.tables->word_char[data[after]]) {
      return slot;
    }
  }
  return -1;
}

// What the scan does with the candidate at `position`: passed_over when
// it may be passed over (candidate_passes), else the lowest string to stop
// for that matches there (every string below it that matches is one the
// filter does not stop for), or not_filtered when the filter is not
// active.
inline constexpr int passed_over = -2;
inline constexpr int not_filtered = -3;
[[gnu::always_inline]] inline int candidate_stop(const Fingerprint& filter,
                                                 const std::uint8_t* data,
                                                 std::size_t length,
                                                 std::size_t position) {
  if (!filter.active) return not_filtered;
  if (filter.settings->word_only && position > 0 &&
      filter.tables->word_char[data[position - 1]]) {
    return passed_over;
  }
  const std::uint16_t slots = fingerprint_slots(filter, data, length, position);
  if (slots == 0) return passed_over;
  const int slot = first_slot_matching(filter, data, length, position, slots);
  if (slot >= 0) return slot;
  if (filter.wasted_stops != nullptr) ++*filter.wasted_stops;
  return passed_over;
}

// Whether the candidate at `position` of `data` (`length` bytes valid) may
// be passed over as if it were an ordinary byte: no string to stop for is
// tried after a word character (option w), none fits the fingerprint, or
// none matches. Trying it would change nothing. Never under option h.
[[gnu::always_inline]] inline bool candidate_passes(const Fingerprint& filter,
                                                    const std::uint8_t* data,
                                                    std::size_t length,
                                                    std::size_t position) {
  return candidate_stop(filter, data, length, position) == passed_over;
}

}  // namespace kws
