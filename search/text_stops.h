// Where a line's text stops, found eight bytes at a time: the first CR, LF
// or (when asked) zero byte of a stretch of data.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kws {

namespace text_stops_detail {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;
constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7fULL;

// Bit 7 of each byte of the result is clear where `word` holds a zero
// byte and set where it does not, exactly: no carry crosses a byte.
constexpr std::uint64_t nonzero_bytes(std::uint64_t word) {
  return ((word & lows) + lows) | word;
}

}  // namespace text_stops_detail

// Bit 7 of each byte of `word` that is CR or LF, or zero when `with_zero`
// is set; no other bit.
constexpr std::uint64_t stop_bytes(std::uint64_t word, bool with_zero) {
  using text_stops_detail::nonzero_bytes;
  using text_stops_detail::ones;
  std::uint64_t kept =
      nonzero_bytes(word ^ (ones * '\r')) & nonzero_bytes(word ^ (ones * '\n'));
  if (with_zero) kept &= nonzero_bytes(word);
  return ~kept & text_stops_detail::highs;
}

// Of a word loaded from memory, the place of the first byte (in memory
// order) whose bit 7 is set in `found`, which is not zero.
constexpr std::size_t first_marked_byte(std::uint64_t found) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(found)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(found)) / 8;
  }
}

// The first position in [from, limit) of `data` holding CR or LF, or a zero
// byte when `with_zero` is set; limit if none.
inline std::size_t find_text_stop(const std::uint8_t* data, std::size_t from,
                                  std::size_t limit, bool with_zero) {
  std::size_t at = from;
  // Two words at a time while they lie within the limit: a found line is
  // most often a few dozen bytes long, so the stop is one or two steps
  // away.
  for (; at + 16 <= limit; at += 16) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, data + at, sizeof first);
    std::memcpy(&second, data + at + 8, sizeof second);
    const std::uint64_t first_found = stop_bytes(first, with_zero);
    const std::uint64_t second_found = stop_bytes(second, with_zero);
    if ((first_found | second_found) != 0) {
      return first_found != 0 ? at + first_marked_byte(first_found)
                              : at + 8 + first_marked_byte(second_found);
    }
  }
  for (; at + 8 <= limit; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + at, sizeof word);
    const std::uint64_t found = stop_bytes(word, with_zero);
    if (found != 0) return at + first_marked_byte(found);
  }
  for (; at < limit; ++at) {
    const std::uint8_t byte = data[at];
    if (byte == '\r' || byte == '\n' || (with_zero && byte == 0)) return at;
  }
  return limit;
}

}  // namespace kws
