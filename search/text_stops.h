// Where a line's text stops, found eight bytes at a time: the first CR, LF
// or (when asked) zero byte of a stretch of data.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kws {

namespace text_stops_detail {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Bit 7 of each byte of `word` that is zero; bits above the lowest such
// byte may be set in error, never below it.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return (word - ones) & ~word & highs;
}

}  // namespace text_stops_detail

// The first position in [from, limit) of `data` holding CR or LF, or a zero
// byte when `with_zero` is set; limit if none.
inline std::size_t find_text_stop(const std::uint8_t* data, std::size_t from,
                                  std::size_t limit, bool with_zero) {
  using text_stops_detail::ones;
  using text_stops_detail::zero_bytes;
  std::size_t at = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time while they lie within the limit: a found line
  // is most often a few dozen bytes long, so the stop is one or two loads
  // away.
  {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= limit; at += 16) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i found =
          _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
      if (with_zero) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, zero));
      const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found));
      if (bits != 0)
        return at + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
#endif
  for (; at + 8 <= limit; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + at, sizeof word);
    std::uint64_t found =
        zero_bytes(word ^ (ones * '\r')) | zero_bytes(word ^ (ones * '\n'));
    if (with_zero) found |= zero_bytes(word);
    if (found != 0) {
      // Little-endian loads: the lowest byte is the first.
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      } else {
        break;
      }
    }
  }
  for (; at < limit; ++at) {
    const std::uint8_t byte = data[at];
    if (byte == '\r' || byte == '\n' || (with_zero && byte == 0)) return at;
  }
  return limit;
}

}  // namespace kws
