// Chooses the fingerprint's probes by the frequency of bytes, in ordinary
// text or in a sample of the data, builds their tables and compares the
// strings they let through.
#include "fingerprint.h"

#include <algorithm>
#include <cstring>

#include "scan_buffer.h"

namespace kws {
namespace {

constexpr std::uint8_t period = '.';

// The share of each letter a to z among the letters of English text, in
// parts per ten thousand (the usual published counts).
constexpr std::array<std::uint32_t, 26> letter_share = {
    817, 149, 278, 425, 1270, 223, 202, 609, 697, 15,  77, 403, 241,
    675, 751, 193, 10,  599,  633, 906, 276, 98,  236, 15, 197, 7};

// Of a million bytes of text: letters, of which some four in a hundred are
// capitals; blanks (about one byte in six); each digit; each of full stop
// and comma; each other mark; tab; every other byte.
constexpr std::uint32_t letters = 780000;
constexpr std::uint32_t capitals_in_100 = 4;
constexpr std::uint32_t blanks = 160000;
constexpr std::uint32_t each_digit = 2000;
constexpr std::uint32_t each_stop_or_comma = 8000;
constexpr std::uint32_t each_mark = 1500;
constexpr std::uint32_t tabs = 3000;
constexpr std::uint32_t each_other = 20;

// What the scan costs, in about the cycles of one 64-byte block: the vector
// work of one probe, and a stop at a candidate that the full compare then
// rules out.
constexpr double probe_cost = 3.0;
constexpr double stop_cost = 30.0;

bool is_lower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }

// The byte string `slot` holds at `offset`, or none (0) where the string
// takes any byte there or has ended.
std::uint8_t probed_byte(const Tables& tables, std::size_t slot,
                         std::size_t offset) {
  if (offset >= tables.pattern_length[slot]) return 0;
  const std::uint8_t byte = tables.patterns.pattern_text[slot][offset];
  return byte == period ? 0 : byte;
}

// The bytes of the data that fit the string byte `byte`: a letter of a
// string folded for a search that ignores case fits its capital too.
struct FittingBytes {
  std::array<std::uint8_t, 2> values{};
  int count = 0;
};

FittingBytes fitting_bytes(const SearchSettings& settings, std::uint8_t byte) {
  FittingBytes fits;
  fits.values[0] = byte;
  fits.count = 1;
  if (!settings.case_sensitive && is_lower(byte)) {
    fits.values[1] = static_cast<std::uint8_t>(byte - 32);
    fits.count = 2;
  }
  return fits;
}

// The share of the bytes of the data that fit the string byte `byte`.
double fitting_share(const SearchSettings& settings,
                     const ByteFrequencies& frequencies, std::uint8_t byte) {
  const FittingBytes fits = fitting_bytes(settings, byte);
  std::uint32_t parts = 0;
  for (int i = 0; i < fits.count; ++i) {
    parts += frequencies[fits.values[static_cast<std::size_t>(i)]];
  }
  return std::min(1.0, static_cast<double>(parts) / 1e6);
}

// The strings of `stop_slots` that the tables hold.
std::uint16_t active_stop_slots(const Tables& tables,
                                std::uint16_t stop_slots) {
  const auto active_mask =
      static_cast<std::uint16_t>((1U << tables.active_slots) - 1U);
  return static_cast<std::uint16_t>(stop_slots & active_mask);
}

// The probes' offsets, chosen one at a time: each time the offset that
// rules out the most stops, while it saves more than a probe costs. A
// string's chance of a stop at a byte of the data is the product of its
// shares under the probes.
ProbeOffsets choose_offsets(const SearchSettings& settings,
                            const Tables& tables, std::uint16_t stop_slots,
                            const ByteFrequencies& frequencies) {
  std::array<double, max_strings> chance{};
  chance.fill(1.0);
  ProbeOffsets choice;
  std::array<bool, max_probe_offset + 1> taken{};
  while (choice.count < max_probes) {
    double best_saving = 0.0;
    std::size_t best = 0;
    for (std::size_t offset = 0; offset <= max_probe_offset; ++offset) {
      if (taken[offset]) continue;
      double saving = 0.0;
      for (std::size_t k = 0; k < max_strings; ++k) {
        if ((stop_slots >> k & 1U) == 0) continue;
        const std::uint8_t byte = probed_byte(tables, k, offset);
        if (byte == 0) continue;
        saving +=
            chance[k] * (1.0 - fitting_share(settings, frequencies, byte));
      }
      if (saving > best_saving) {
        best_saving = saving;
        best = offset;
      }
    }
    const double saved =
        stop_cost * static_cast<double>(block_size) * best_saving;
    if (best_saving == 0.0 || (choice.count > 0 && saved <= probe_cost)) {
      break;
    }
    taken[best] = true;
    choice.offsets[static_cast<std::size_t>(choice.count++)] = best;
    for (std::size_t k = 0; k < max_strings; ++k) {
      const std::uint8_t byte = probed_byte(tables, k, best);
      if (byte != 0) chance[k] *= fitting_share(settings, frequencies, byte);
    }
  }
  return choice;
}

// The tables of the probe at `offset`, for the strings `stop_slots`.
Probe plan_probe(const SearchSettings& settings, const Tables& tables,
                 std::uint16_t stop_slots, std::size_t offset) {
  Probe probe;
  probe.offset = offset;
  for (std::size_t k = 0; k < max_strings; ++k) {
    if ((stop_slots >> k & 1U) == 0) continue;
    const auto slot_bit = static_cast<std::uint16_t>(1U << k);
    const auto bucket_bit = static_cast<std::uint8_t>(1U << (k % bucket_count));
    const std::uint8_t byte = probed_byte(tables, k, offset);
    if (byte == 0) {
      probe.unprobed = static_cast<std::uint16_t>(probe.unprobed | slot_bit);
      for (std::uint16_t& slots : probe.slots) {
        slots = static_cast<std::uint16_t>(slots | slot_bit);
      }
      for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        probe.low[nibble] =
            static_cast<std::uint8_t>(probe.low[nibble] | bucket_bit);
        probe.high[nibble] =
            static_cast<std::uint8_t>(probe.high[nibble] | bucket_bit);
      }
      continue;
    }
    const FittingBytes fits = fitting_bytes(settings, byte);
    for (int i = 0; i < fits.count; ++i) {
      const std::uint8_t value = fits.values[static_cast<std::size_t>(i)];
      probe.slots[value] =
          static_cast<std::uint16_t>(probe.slots[value] | slot_bit);
      const std::size_t low = value & 15U;
      const std::size_t high = value >> 4U;
      probe.low[low] = static_cast<std::uint8_t>(probe.low[low] | bucket_bit);
      probe.high[high] =
          static_cast<std::uint8_t>(probe.high[high] | bucket_bit);
    }
  }
  return probe;
}

// Whether the probe is of one value: every string to stop for has a byte
// under it, and the same one.
void plan_one_value(const SearchSettings& settings, const Tables& tables,
                    std::uint16_t stop_slots, Probe& probe) {
  if ((probe.unprobed & stop_slots) != 0) return;
  std::uint8_t byte = 0;
  for (std::size_t k = 0; k < max_strings; ++k) {
    if ((stop_slots >> k & 1U) == 0) continue;
    const std::uint8_t probed = probed_byte(tables, k, probe.offset);
    if (byte != 0 && probed != byte) return;
    byte = probed;
  }
  const FittingBytes fits = fitting_bytes(settings, byte);
  probe.one_value = true;
  probe.or_mask = fits.count == 2 ? 0x20 : 0;
  probe.value = byte;
}

// The full compare of string `slot`, as matches_at compares without
// option h.
SlotCompare plan_compare(const SearchSettings& settings, const Tables& tables,
                         std::size_t slot) {
  std::array<std::uint8_t, slot_size> ors{};
  std::array<std::uint8_t, slot_size> ands{};
  std::array<std::uint8_t, slot_size> values{};
  const std::size_t length = tables.pattern_length[slot];
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = tables.patterns.pattern_text[slot][i];
    if (byte == period) continue;
    ands[i] = 0xFF;
    values[i] = byte;
    if (settings.case_sensitive) continue;
    // The data's letters are folded to lower case before they are
    // compared: a capital in the string matches nothing.
    if (is_lower(byte)) ors[i] = 0x20;
    if (byte >= 'A' && byte <= 'Z') ands[i] = 0;
  }
  SlotCompare compare;
  compare.length = length;
  compare.word_count = (length + 7) / 8;
  std::memcpy(compare.ors.data(), ors.data(), ors.size());
  std::memcpy(compare.ands.data(), ands.data(), ands.size());
  std::memcpy(compare.values.data(), values.data(), values.size());
  return compare;
}

}  // namespace

std::uint32_t text_frequency(std::uint8_t byte) {
  if (is_lower(byte)) {
    return letters / 10000 * letter_share[byte - 'a'] *
           (100 - capitals_in_100) / 100;
  }
  if (byte >= 'A' && byte <= 'Z') {
    return letters / 10000 * letter_share[byte - 'A'] * capitals_in_100 / 100;
  }
  if (byte >= '0' && byte <= '9') return each_digit;
  if (byte == ' ') return blanks;
  if (byte == '.' || byte == ',') return each_stop_or_comma;
  if (byte == '\t') return tabs;
  if (byte > ' ' && byte < 0x7F) return each_mark;
  return each_other;
}

const ByteFrequencies& text_frequencies() {
  static const ByteFrequencies frequencies = [] {
    ByteFrequencies model{};
    for (unsigned b = 0; b < 256; ++b) {
      model[b] = text_frequency(static_cast<std::uint8_t>(b));
    }
    return model;
  }();
  return frequencies;
}

ByteFrequencies sample_frequencies(std::span<const std::uint8_t> sample) {
  // Four tables of counts, so that a run of one byte value does not wait
  // on its own last increment.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  std::size_t at = 0;
  for (; at + 4 <= sample.size(); at += 4) {
    ++counts[0][sample[at]];
    ++counts[1][sample[at + 1]];
    ++counts[2][sample[at + 2]];
    ++counts[3][sample[at + 3]];
  }
  for (; at < sample.size(); ++at) ++counts[0][sample[at]];
  // The model of text stands in for this many bytes of the sample.
  constexpr std::uint64_t model_weight = 64;
  const std::uint64_t total = sample.size() + model_weight;
  ByteFrequencies frequencies{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint64_t seen = std::uint64_t{counts[0][b]} + counts[1][b] +
                               counts[2][b] + counts[3][b];
    frequencies[b] = static_cast<std::uint32_t>(
        (seen * 1000000 + model_weight * text_frequencies()[b]) / total);
  }
  return frequencies;
}

ProbeOffsets choose_probes(const SearchSettings& settings, const Tables& tables,
                           std::uint16_t stop_slots,
                           const ByteFrequencies& frequencies) {
  return choose_offsets(settings, tables, active_stop_slots(tables, stop_slots),
                        frequencies);
}

double stop_chance(const SearchSettings& settings, const Tables& tables,
                   std::uint16_t stop_slots, const ProbeOffsets& offsets,
                   const ByteFrequencies& frequencies) {
  const std::uint16_t slots = active_stop_slots(tables, stop_slots);
  double sum = 0.0;
  for (std::size_t k = 0; k < max_strings; ++k) {
    if ((slots >> k & 1U) == 0) continue;
    double chance = 1.0;
    for (int i = 0; i < offsets.count; ++i) {
      const std::uint8_t byte =
          probed_byte(tables, k, offsets.offsets[static_cast<std::size_t>(i)]);
      if (byte != 0) chance *= fitting_share(settings, frequencies, byte);
    }
    sum += chance;
  }
  return sum;
}

ProbeOffsets offsets_of(const Fingerprint& filter) {
  ProbeOffsets offsets;
  offsets.count = filter.probe_count;
  for (int i = 0; i < filter.probe_count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    offsets.offsets[at] = filter.probes[at].offset;
  }
  return offsets;
}

Fingerprint plan_fingerprint(const SearchSettings& settings,
                             const Tables& tables, std::uint16_t stop_slots,
                             const ByteFrequencies& frequencies) {
  Fingerprint filter;
  filter.settings = &settings;
  filter.tables = &tables;
  filter.stop_slots = active_stop_slots(tables, stop_slots);
  filter.active = !settings.strip_high_bit && filter.stop_slots != 0;
  if (!filter.active) return filter;
  for (int slot = 0; slot < tables.active_slots; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    filter.compares[k] = plan_compare(settings, tables, k);
  }
  const ProbeOffsets choice =
      choose_offsets(settings, tables, filter.stop_slots, frequencies);
  filter.probe_count = choice.count;
  std::uint16_t probed = 0;
  for (int i = 0; i < choice.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    filter.probes[at] =
        plan_probe(settings, tables, filter.stop_slots, choice.offsets[at]);
    plan_one_value(settings, tables, filter.stop_slots, filter.probes[at]);
    probed = static_cast<std::uint16_t>(probed | ~filter.probes[at].unprobed);
    if (choice.offsets[at] > filter.reach) filter.reach = choice.offsets[at];
  }
  filter.vectored =
      choice.count > 0 && (probed & filter.stop_slots) == filter.stop_slots;
  filter.compared = filter.vectored;
  for (int i = 0; i < choice.count; ++i) {
    if (!filter.probes[static_cast<std::size_t>(i)].one_value) {
      filter.compared = false;
    }
  }
  return filter;
}

}  // namespace kws
