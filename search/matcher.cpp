// Compares the compiled strings with the data and reports found lines.
#include "matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "line_ends.h"
#include "listing.h"
#include "text_stops.h"

namespace kws {
namespace {

constexpr std::uint8_t period = '.';
constexpr std::uint8_t tab = '\t';

// Bytes a comparison reads that must not change: under option h the value
// compared loses bit 7, the byte keeps it.
struct ReadOnlyBytes {
  const std::uint8_t* data;
  std::uint8_t operator[](std::size_t at) const { return data[at]; }
  std::uint8_t compared(std::size_t at, bool strip) const {
    return strip ? static_cast<std::uint8_t>(data[at] & 0x7F) : data[at];
  }
};

// The scan's own bytes: under option h each byte compared loses bit 7 in
// the buffer, as the listing shows it.
struct BufferBytes {
  ScanBuffer& buffer;
  std::uint8_t operator[](std::size_t at) const { return buffer[at]; }
  std::uint8_t compared(std::size_t at, bool strip) const {
    return strip ? buffer.strip_bit7(at) : buffer[at];
  }
};

// Compares string `slot` with `bytes` from `position` on, `length` bytes
// being valid. Bytes outside the data count as line ends when
// `outside_is_line_end` is set, else they fail the string.
template <typename Bytes>
bool matches_at(const SearchSettings& settings, const Tables& tables, int slot,
                const Bytes& bytes, std::size_t length, std::size_t position,
                bool outside_is_line_end) {
  const auto k = static_cast<std::size_t>(slot);
  const std::array<std::uint8_t, slot_size>& text =
      tables.patterns.pattern_text[k];
  const std::size_t string_length = tables.pattern_length[k];
  for (std::size_t i = 0; i < string_length; ++i) {
    const std::uint8_t s = text[i];
    if (position + i >= length) {
      if (!outside_is_line_end || s != period) return false;
      continue;
    }
    if (s == period) continue;
    const std::uint8_t byte =
        bytes.compared(position + i, settings.strip_high_bit != 0);
    const std::uint8_t compared =
        settings.case_sensitive ? byte : fold_letter(byte);
    if (compared != s) return false;
  }
  if (settings.word_only) {
    const std::size_t after = position + string_length;
    if (after < length && tables.word_char[bytes[after]]) return false;
  }
  return true;
}

// matches_at over data that is only read, not under option h, with bytes
// outside the data failing the string: the string's bytes compared in one
// plain loop when it lies wholly within the data.
bool matches_in_data(const SearchSettings& settings, const Tables& tables,
                     int slot, const std::uint8_t* data, std::size_t length,
                     std::size_t position) {
  const auto k = static_cast<std::size_t>(slot);
  const std::size_t string_length = tables.pattern_length[k];
  if (position + string_length > length) {
    return matches_at(settings, tables, slot, ReadOnlyBytes{data}, length,
                      position, false);
  }
  const std::uint8_t* const text = tables.patterns.pattern_text[k].data();
  const std::uint8_t* const at = data + position;
  if (settings.case_sensitive) {
    for (std::size_t i = 0; i < string_length; ++i) {
      if (text[i] != period && at[i] != text[i]) return false;
    }
  } else {
    for (std::size_t i = 0; i < string_length; ++i) {
      if (text[i] != period && fold_letter(at[i]) != text[i]) return false;
    }
  }
  if (settings.word_only) {
    const std::size_t after = position + string_length;
    if (after < length && tables.word_char[data[after]]) return false;
  }
  return true;
}

// Copies `length` bytes of `from` to `to`, each tab made a blank: the copy
// and the look for tabs in one pass.
void copy_blanking_tabs(char* to, const std::uint8_t* from,
                        std::size_t length) {
  // A plain loop, which the compiler makes vector code of.
  for (std::size_t at = 0; at < length; ++at) {
    to[at] = from[at] == tab ? ' ' : static_cast<char>(from[at]);
  }
}

// The reference scanner's copy of the current line for a hit at
// `position`, a byte at a time.
void copy_hit_line_bytewise(ScanState& scan, std::size_t position) {
  const std::size_t start = scan.current().start;
  const std::size_t reach = position + hit_reach;
  std::size_t length = 0;
  for (std::size_t at = start;
       at < scan.scan_buffer.length() && at < reach && length < hit_line_size;
       ++at) {
    const std::uint8_t byte = scan.scan_buffer[at];
    if (is_line_end(byte) || byte == 0) break;
    scan.hit_line[length++] = byte == tab ? ' ' : static_cast<char>(byte);
  }
  scan.hit_line_length = length;
}

// The reference scanner's walk to the end of a reported line, or to its
// reach, a byte at a time.
std::size_t reported_line_end_bytewise(const ScanState& scan, std::size_t start,
                                       std::size_t reach) {
  std::size_t at = start;
  const ScanBuffer& buffer = scan.scan_buffer;
  while (at < buffer.length() && at < reach && !is_line_end(buffer[at])) {
    ++at;
  }
  return at;
}

}  // namespace

int test_position(const SearchSettings& settings, const Tables& tables,
                  ScanState& scan, std::size_t position) {
  for (int slot = 0; slot < tables.active_slots; ++slot) {
    if (matches_at(settings, tables, slot, BufferBytes{scan.scan_buffer},
                   scan.scan_buffer.length(), position, false)) {
      return slot;
    }
  }
  return no_hit;
}

int first_matching_slot(const SearchSettings& settings, const Tables& tables,
                        const std::uint8_t* data, std::size_t length,
                        std::size_t position, std::uint16_t slots) {
  for (unsigned bits = slots; bits != 0; bits &= bits - 1) {
    const int slot = std::countr_zero(bits);
    if (slot >= tables.active_slots) break;
    if (matches_in_data(settings, tables, slot, data, length, position)) {
      return slot;
    }
  }
  return no_hit;
}

bool some_string_matches(const SearchSettings& settings, const Tables& tables,
                         const std::uint8_t* data, std::size_t length,
                         std::size_t position, std::uint16_t slots) {
  return first_matching_slot(settings, tables, data, length, position, slots) !=
         no_hit;
}

std::array<std::uint16_t, 256> slots_by_first_byte(
    const SearchSettings& settings, const Tables& tables) {
  std::array<std::uint16_t, 256> slots{};
  for (int slot = 0; slot < tables.active_slots; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    const std::uint8_t first = tables.patterns.pattern_text[k][0];
    const bool any_byte = tables.pattern_length[k] == 0 || first == period;
    for (std::size_t byte = 0; byte < slots.size(); ++byte) {
      const auto value = static_cast<std::uint8_t>(byte);
      const std::uint8_t compared =
          settings.case_sensitive ? value : fold_letter(value);
      if (any_byte || compared == first) {
        slots[byte] = static_cast<std::uint16_t>(slots[byte] | (1U << k));
      }
    }
  }
  return slots;
}

std::uint16_t all_strings_mask(const SearchSettings& settings,
                               const Tables& tables, std::string_view text) {
  return strings_mask(settings, tables, text, false);
}

std::uint16_t strings_mask(const SearchSettings& settings, const Tables& tables,
                           std::string_view text, bool until_missing) {
  const std::size_t length =
      text.size() < hit_line_size ? text.size() : hit_line_size;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Each byte as the comparison sees it, so that a string is tried only
  // where its first character stands; only the first `length` are set.
  // Under option h the comparisons strip bit 7 from the values they compare
  // and change no byte; bit 7 never decides whether a byte is a word
  // character (both halves of the table are filled alike).
  std::array<std::uint8_t, hit_line_size> folded;
  const std::uint8_t* begin = bytes;
  if (!settings.case_sensitive || settings.strip_high_bit) {
    const std::uint8_t keep = settings.strip_high_bit ? 0x7F : 0xFF;
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[i] & keep);
      folded[i] = settings.case_sensitive ? byte : fold_letter(byte);
    }
    begin = folded.data();
  }
  unsigned mask = 0;
  for (int slot = 0; slot < tables.active_slots; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    if ((mask & tables.patterns.group_mask[k]) != 0) continue;
    const std::uint8_t first = tables.patterns.pattern_text[k][0];
    std::size_t position = 0;
    while (position < length) {
      if (first != period) {
        const void* found =
            std::memchr(begin + position, first, length - position);
        if (found == nullptr) break;
        position = static_cast<std::size_t>(
            static_cast<const std::uint8_t*>(found) - begin);
      }
      const bool after_word =
          position > 0 && tables.word_char[bytes[position - 1]];
      if (!(settings.word_only && after_word) &&
          matches_at(settings, tables, slot, ReadOnlyBytes{bytes}, length,
                     position, true)) {
        mask |= tables.patterns.group_mask[k];
        break;
      }
      ++position;
    }
    // A term is missing once its last string has been tried in vain.
    const bool last_of_term =
        k + 1 == static_cast<std::size_t>(tables.active_slots) ||
        tables.patterns.group_mask[k + 1] != tables.patterns.group_mask[k];
    if (until_missing && last_of_term &&
        (mask & tables.patterns.group_mask[k]) == 0) {
      break;
    }
  }
  return static_cast<std::uint16_t>(mask);
}

void build_hit_line(ScanState& scan, std::size_t position) {
  const std::size_t start = scan.current().start;
  const ScanBuffer& buffer = scan.scan_buffer;
  const std::size_t limit =
      std::min({buffer.length(), position + hit_reach, start + hit_line_size});
  copy_hit_line_to(
      scan, limit <= start ? start
                           : find_text_stop(buffer.data(), start, limit, true));
}

void copy_hit_line_to(ScanState& scan, std::size_t end) {
  const std::size_t start = scan.current().start;
  const std::size_t length = end - start;
  char* const line = scan.hit_line.data();
  const std::uint8_t* const from = scan.scan_buffer.data() + start;
  copy_blanking_tabs(line, from, length);
  scan.hit_line_length = length;
}

std::size_t HitHandler::handle_hit(ScanState& scan, WindowState& window,
                                   std::size_t position, int slot) {
  if (settle_lines_ && !settings_.strip_high_bit) {
    // The window mode lists lines from the buffer: no copy.
    const std::size_t end = settings_.window_search && !settings_.whole_document
                                ? short_line_end(scan, position)
                                : copy_short_line(scan, position);
    if (end != not_short) {
      return settle_line(scan, window, position, slot, end);
    }
  }
  line_record& line = scan.current();
  line.found_mask = static_cast<std::uint16_t>(
      line.found_mask |
      tables_.patterns.group_mask[static_cast<std::size_t>(slot)]);
  if (settings_.window_search && !settings_.whole_document) {
    // The window mode lists lines from the buffer, never the copy.
    and_window_.window_step(scan, window);
    return position + 1;
  }
  if (settle_lines_) {
    build_hit_line(scan, position);
  } else {
    copy_hit_line_bytewise(scan, position);
  }
  if (settings_.whole_document) {
    and_window_.document_step(scan, window, slot);
    return position + 1;
  }
  if (settings_.and_all &&
      line_mask(scan.hit_text()) != tables_.patterns.all_mask) {
    return position + 1;
  }
  // The copy stopped at the first CR, LF or zero byte.
  if (settle_lines_) {
    listing_.report_plain_line(scan.hit_text(), scan.line_counter);
  } else {
    listing_.report_line(scan.hit_text(), scan.line_counter);
  }
  if (settings_.first_find_only) {
    scan.file_done = true;
    return position + 1;
  }
  return skip_reported_line(scan, position);
}

std::size_t HitHandler::short_line_end(const ScanState& scan,
                                       std::size_t position) {
  const std::size_t start = scan.line_history[history_size - 1].start;
  if (position >= start + break_distance) return not_short;
  const ScanBuffer& buffer = scan.scan_buffer;
  // No byte of the line may reach the break threshold, which is never
  // nearer than break_distance past the line's start.
  const std::size_t limit =
      std::min(buffer.length(), start + break_distance + 1);
  const std::size_t end = find_text_stop(buffer.data(), position, limit, true);
  if (end == limit) {
    return limit == buffer.length() && limit <= start + break_distance
               ? end
               : not_short;
  }
  // A NUL ahead cuts the copies of the hits before it, not those after.
  return buffer[end] == 0 ? not_short : end;
}

std::size_t HitHandler::copy_short_line(ScanState& scan, std::size_t position) {
  const std::size_t start = scan.current().start;
  if (position >= start + break_distance) return not_short;
  const ScanBuffer& buffer = scan.scan_buffer;
  const std::size_t limit =
      std::min(buffer.length(), start + break_distance + 1);
  // From the line's start, sixteen bytes at a time, each copied with its
  // tabs made blanks while its CR, LF and zero bytes are marked: a plain
  // loop of a fixed length, which the compiler makes vector code of, and
  // the marks then read as two words. The loads may pass the limit by up
  // to fifteen bytes, into the data or the padding behind it; a stop past
  // the limit is not counted.
  const std::uint8_t* const from = buffer.data() + start;
  char* const to = scan.hit_line.data();
  constexpr std::size_t step = 16;
  static_assert(step - 1 < scan_padding,
                "a step's loads stay within the padding");
  static_assert(break_distance + 1 + (step - 1) <= hit_line_size,
                "the copy of a short line stays within hit_line");
  const std::size_t span = limit - start;
  std::size_t stop = span;
  for (std::size_t at = 0; at < span; at += step) {
    std::array<std::uint8_t, step> in{};
    std::array<std::uint8_t, step> out{};
    std::array<std::uint8_t, step> marks{};
    std::memcpy(in.data(), from + at, step);
    for (std::size_t i = 0; i < step; ++i) {
      const std::uint8_t byte = in[i];
      out[i] = byte == tab ? std::uint8_t{' '} : byte;
      // Zero only at a stop.
      const std::uint8_t least =
          std::min({byte, static_cast<std::uint8_t>(byte ^ '\r'),
                    static_cast<std::uint8_t>(byte ^ '\n')});
      marks[i] = least == 0 ? 0x80 : 0;
    }
    std::memcpy(to + at, out.data(), step);
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, marks.data(), sizeof first);
    std::memcpy(&second, marks.data() + 8, sizeof second);
    if ((first | second) != 0) {
      const std::size_t found = first != 0 ? at + first_marked_byte(first)
                                           : at + 8 + first_marked_byte(second);
      stop = std::min(span, found);
      break;
    }
  }
  const std::size_t end = start + stop;
  if (end < position) {
    // A stop before the hit, which the scan never leaves behind in the
    // current line: taken the long way, as short_line_end alone does.
    const std::size_t found = short_line_end(scan, position);
    if (found != not_short) copy_hit_line_to(scan, found);
    return found;
  }
  // As short_line_end decides from the same stop.
  if (end == limit) {
    if (limit != buffer.length() || limit > start + break_distance) {
      return not_short;
    }
  } else if (buffer[end] == 0) {
    return not_short;
  }
  scan.hit_line_length = stop;
  return end;
}

int HitHandler::slot_at(const ScanState& scan, std::size_t position) const {
  const ScanBuffer& buffer = scan.scan_buffer;
  if (tables_.first_char_class[buffer[position]] != candidate_byte) {
    return no_hit;
  }
  if (settings_.word_only && position > 0 &&
      tables_.word_char[buffer[position - 1]]) {
    return no_hit;
  }
  // No other string can begin with the byte.
  return first_matching_slot(settings_, tables_, buffer.data(), buffer.length(),
                             position, first_byte_slots_[buffer[position]]);
}

std::size_t HitHandler::settle_line(ScanState& scan, WindowState& window,
                                    std::size_t position, int slot,
                                    std::size_t end) {
  // A line that reaches neither the break threshold nor a NUL: every hit
  // on it copies the same text, so the first hit decides the whole line,
  // and the scan goes on at its end.
  line_record& line = scan.current();
  const auto group = [&](int k) {
    return tables_.patterns.group_mask[static_cast<std::size_t>(k)];
  };
  if (settings_.window_search && !settings_.whole_document) {
    // The window mode reads the line's mask alone: every hit's group goes
    // into it, then the window is looked at once, as at its last hit.
    unsigned mask = line.found_mask | group(slot);
    const std::uint8_t* const data = scan.scan_buffer.data();
    for (std::size_t at = position + 1;
         at < end && mask != tables_.patterns.all_mask; ++at) {
      // Whatever string is found here, its group is in the mask already.
      if ((first_byte_groups_[data[at]] & ~mask) == 0) continue;
      const int k = slot_at(scan, at);
      if (k != no_hit) mask |= group(k);
    }
    line.found_mask = static_cast<std::uint16_t>(mask);
    and_window_.window_step(scan, window);
    return end;
  }
  line.found_mask = static_cast<std::uint16_t>(line.found_mask | group(slot));
  // hit_line holds the line's text, which stops at `end`, well within a
  // hit's reach.
  if (settings_.whole_document) {
    // The hits in the order found, each string's first one alone: a later
    // one of the same string would store the same line again.
    unsigned stored = 0;
    for (std::size_t at = position; at < end; ++at) {
      const int k = at == position ? slot : slot_at(scan, at);
      if (k == no_hit || ((stored >> k) & 1U) != 0) continue;
      stored |= 1U << k;
      line.found_mask = static_cast<std::uint16_t>(line.found_mask | group(k));
      and_window_.document_step(scan, window, k);
      if (scan.file_done) return position + 1;
    }
    return end;
  }
  if (settings_.and_all && strings_mask(settings_, tables_, scan.hit_text(),
                                        true) != tables_.patterns.all_mask) {
    return end;
  }
  // The text stops before `end`, the line's first CR, LF or zero byte.
  listing_.report_plain_line(scan.hit_text(), scan.line_counter);
  if (settings_.first_find_only) {
    scan.file_done = true;
    return position + 1;
  }
  return end;
}

std::uint16_t HitHandler::line_mask(std::string_view text) {
  // Later hits on a line that was not listed see the same text again.
  if (text.size() == last_text_length_ &&
      std::memcmp(text.data(), last_text_.data(), text.size()) == 0) {
    return last_mask_;
  }
  last_mask_ = all_strings_mask(settings_, tables_, text);
  last_text_length_ = text.size();
  std::memcpy(last_text_.data(), text.data(), text.size());
  return last_mask_;
}

std::size_t HitHandler::skip_reported_line(ScanState& scan,
                                           std::size_t position) const {
  const std::size_t reach = position + hit_reach;
  // From the line's start: under option h the hit's own byte may have
  // become a line end that the scan has not handled yet.
  const std::size_t start = scan.current().start;
  ScanBuffer& buffer = scan.scan_buffer;
  const std::size_t limit = std::min(buffer.length(), reach);
  std::size_t at = start;
  if (!settle_lines_) {
    at = reported_line_end_bytewise(scan, start, reach);
  } else if (limit > start) {
    at = find_text_stop(buffer.data(), start, limit, false);
  }
  // A line that runs on past the reach is broken there; the byte is lost.
  if (at == reach && at < buffer.length() && !is_line_end(buffer[at])) {
    buffer.break_at(at);
  }
  return at;
}

}  // namespace kws
