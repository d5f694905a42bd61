// The SSE2 and AVX2 block routines: the only place with CPU intrinsics.
// Each classifier turns 64 bytes into masks; the walk over the blocks is
// the shared one of block_walk.h, instantiated here for each.
#if defined(__x86_64__)

#include <immintrin.h>

#include "block_walk.h"

namespace kws {
namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

std::uint64_t bits_of(int movemask) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(movemask));
}

// Puts the CRs, LFs and other stops of the 16 bytes at `16 * part` into
// `masks`.
void add_part(BlockMasks& masks, __m128i crs, __m128i lfs, __m128i others,
              std::size_t part) {
  const auto shift = static_cast<unsigned>(16 * part);
  masks.cr |= bits_of(_mm_movemask_epi8(crs)) << shift;
  masks.lf |= bits_of(_mm_movemask_epi8(lfs)) << shift;
  masks.others |= bits_of(_mm_movemask_epi8(others)) << shift;
}

// A stop is a byte that passes one of the plan's tests: (byte | or_mask)
// == value; CR and LF are looked for as well.
class ClassifySse2 {
 public:
  explicit ClassifySse2(const PlanTables& plan) : plan_(plan) {}

  BlockMasks operator()(const std::uint8_t* block) const {
    const __m128i cr_bytes = _mm_set1_epi8(cr);
    const __m128i lf_bytes = _mm_set1_epi8(lf);
    BlockMasks masks;
    for (std::size_t part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      const __m128i crs = _mm_cmpeq_epi8(bytes, cr_bytes);
      const __m128i lfs = _mm_cmpeq_epi8(bytes, lf_bytes);
      __m128i others = _mm_setzero_si128();
      for (int k = 0; k < plan_.tests; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const __m128i or_mask =
            _mm_set1_epi8(static_cast<char>(plan_.or_masks[at]));
        const __m128i value =
            _mm_set1_epi8(static_cast<char>(plan_.values[at]));
        others = _mm_or_si128(
            others, _mm_cmpeq_epi8(_mm_or_si128(bytes, or_mask), value));
      }
      add_part(masks, crs, lfs, others, part);
    }
    return masks;
  }

  static std::size_t reads() { return block_size; }

 private:
  const PlanTables& plan_;
};

// With a fingerprint whose every probe is of one value, as
// ClassifyCompare below in 16-byte parts: a byte stops as a candidate
// where the byte under every probe, ORed with its mask, is the probe's
// value; NULs and line ends always stop.
template <int probes>
class ClassifySse2Compare {
 public:
  explicit ClassifySse2Compare(const PlanTables& plan)
      : reads_(block_size + plan.filter.reach) {
    for (std::size_t i = 0; i < count; ++i) {
      const Probe& probe = plan.filter.probes[i];
      tests_[i] = {_mm_set1_epi8(static_cast<char>(probe.or_mask)),
                   _mm_set1_epi8(static_cast<char>(probe.value))};
      offsets_[i] = probe.offset;
    }
  }

  BlockMasks operator()(const std::uint8_t* block) const {
    const __m128i zero = _mm_setzero_si128();
    BlockMasks masks;
    for (std::size_t part = 0; part < 4; ++part) {
      const std::uint8_t* at = block + 16 * part;
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i fits = _mm_set1_epi8(-1);
      for (std::size_t i = 0; i < count; ++i) {
        const __m128i probed =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offsets_[i]));
        fits = _mm_and_si128(
            fits, _mm_cmpeq_epi8(_mm_or_si128(probed, tests_[i].or_mask),
                                 tests_[i].value));
      }
      const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(cr));
      const __m128i lfs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(lf));
      const __m128i nuls = _mm_cmpeq_epi8(bytes, zero);
      add_part(masks, crs, lfs, _mm_or_si128(nuls, fits), part);
    }
    return masks;
  }

  std::size_t reads() const { return reads_; }

 private:
  static constexpr auto count = static_cast<std::size_t>(probes);

  // One probe's test, in registers.
  struct Test {
    __m128i or_mask;
    __m128i value;
  };

  std::array<Test, count> tests_{};
  std::array<std::size_t, count> offsets_{};
  std::size_t reads_;
};

__attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i nibble_table(
    const std::array<std::uint8_t, 16>& entries) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

// The entries of `low` and `high` for each byte's nibbles, ANDed.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i nibble_lookup(
    __m256i bytes, __m256i low, __m256i high) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(
      _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
      _mm256_shuffle_epi8(
          high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
}

// The line ends of 32 bytes, and their NULs.
struct Avx2Ends {
  __m256i crs;
  __m256i lfs;
  __m256i nuls;
};

__attribute__((target("avx2,bmi,bmi2,lzcnt"))) Avx2Ends avx2_ends(
    __m256i bytes) {
  return {_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(cr)),
          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(lf)),
          _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())};
}

// The 32 bits of `lanes` whose bytes are not zero.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) std::uint64_t nonzero_bits(
    __m256i lanes) {
  const __m256i zero = _mm256_setzero_si256();
  return ~bits_of(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lanes, zero))) &
         0xFFFFFFFFU;
}

// Puts the line ends and the other stops of the 32 bytes at `32 * half`
// into `masks`.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) void add_half(
    BlockMasks& masks, const Avx2Ends& ends, std::uint64_t others,
    std::size_t half) {
  const auto shift = static_cast<unsigned>(32 * half);
  masks.cr |= bits_of(_mm256_movemask_epi8(ends.crs)) << shift;
  masks.lf |= bits_of(_mm256_movemask_epi8(ends.lfs)) << shift;
  masks.others |= others << shift;
}

// Lanes set where the byte is a CR or a NUL, in one look-up: the table
// gives a byte below 0x80 the entry of its low nibble, which is the byte
// itself only for 0x00 and 0x0D (0x80 elsewhere); a byte from 0x80 on
// gets 0.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i cr_or_nul(
    __m256i bytes) {
  constexpr char none = static_cast<char>(0x80);
  const __m256i table = _mm256_setr_epi8(
      0, none, none, none, none, none, none, none, none, none, none, none, none,
      cr, none, none, 0, none, none, none, none, none, none, none, none, none,
      none, none, none, cr, none, none);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

// The lanes of a block for the walk (block_walk.h), as the AVX2 routines
// hand them over: the LFs of each half, and `loud`, not zero where a byte
// is a CR, a NUL or a candidate.
struct Avx2Lanes {
  __m256i first_lfs;
  __m256i second_lfs;
  __m256i loud;

  [[nodiscard]] __attribute__((target("avx2,bmi,bmi2,lzcnt"))) bool calm()
      const {
    return _mm256_testz_si256(loud, loud) != 0;
  }

  [[nodiscard]] __attribute__((target("avx2,bmi,bmi2,lzcnt"))) bool calm_with(
      const Avx2Lanes& next) const {
    const __m256i both = _mm256_or_si256(loud, next.loud);
    return _mm256_testz_si256(both, both) != 0;
  }

  [[nodiscard]] __attribute__((target("avx2,bmi,bmi2,lzcnt"))) std::uint64_t
  lf() const {
    return bits_of(_mm256_movemask_epi8(first_lfs)) |
           bits_of(_mm256_movemask_epi8(second_lfs)) << 32U;
  }
};

// The LFs of the 32 bytes at `at`, which go to `lfs`.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i load_half(
    const std::uint8_t* at, __m256i& lfs) {
  const __m256i bytes =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  lfs = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(lf));
  return bytes;
}

// The lanes of the block at `block` for a classifier of `Probes::count`
// probes, where probe i reads `offset(i)` bytes on and `fits(i, probed)`
// sets the lanes it lets through: loud where every probe lets a byte
// through, or the byte is a CR or a NUL.
template <typename Probes>
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) Avx2Lanes probe_lanes(
    const Probes& probes, const std::uint8_t* block) {
  Avx2Lanes lanes{};
  const __m256i first = load_half(block, lanes.first_lfs);
  const __m256i second = load_half(block + 32, lanes.second_lfs);
  __m256i loud = _mm256_or_si256(cr_or_nul(first), cr_or_nul(second));
  for (std::size_t half = 0; half < 2; ++half) {
    __m256i fits = _mm256_set1_epi8(-1);
    for (std::size_t i = 0; i < Probes::count; ++i) {
      // One register for the place of each probe, for both halves.
      const std::uint8_t* probe = block + probes.offset(i);
      const __m256i probed = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(probe + 32 * half));
      fits = _mm256_and_si256(fits, probes.fits(i, probed));
    }
    loud = _mm256_or_si256(loud, fits);
  }
  lanes.loud = loud;
  return lanes;
}

// A byte may stop where the entries of its two nibbles share a bit.
class ClassifyAvx2 {
 public:
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) explicit ClassifyAvx2(
      const PlanTables& plan)
      : low_(nibble_table(plan.low_nibbles)),
        high_(nibble_table(plan.high_nibbles)) {}

  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) BlockMasks operator()(
      const std::uint8_t* block) const {
    BlockMasks masks;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m256i bytes = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(block + 32 * half));
      add_half(masks, avx2_ends(bytes),
               nonzero_bits(nibble_lookup(bytes, low_, high_)), half);
    }
    return masks;
  }

  // Every stop byte, CR and NUL among them, and some ordinary bytes have
  // nibble entries that share a bit: loud where they do, but for the LFs.
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) Avx2Lanes lanes(
      const std::uint8_t* block) const {
    Avx2Lanes lanes{};
    const __m256i first = load_half(block, lanes.first_lfs);
    const __m256i second = load_half(block + 32, lanes.second_lfs);
    lanes.loud = _mm256_or_si256(
        _mm256_andnot_si256(lanes.first_lfs, nibble_lookup(first, low_, high_)),
        _mm256_andnot_si256(lanes.second_lfs,
                            nibble_lookup(second, low_, high_)));
    return lanes;
  }

  static std::size_t reads() { return block_size; }

 private:
  __m256i low_;
  __m256i high_;
};

// With the fingerprint of `probes` probes: a byte stops as a candidate
// where the bytes under every probe, `offset` bytes on, may fit the
// strings of one bucket; NULs and line ends always stop. The tables are
// taken into registers once a run.
template <int probes>
class ClassifyFingerprint {
 public:
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) explicit ClassifyFingerprint(
      const PlanTables& plan)
      : reads_(block_size + plan.filter.reach) {
    for (std::size_t i = 0; i < count; ++i) {
      const Probe& probe = plan.filter.probes[i];
      tables_[i] = {nibble_table(probe.low), nibble_table(probe.high)};
      offsets_[i] = probe.offset;
    }
  }

  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) BlockMasks operator()(
      const std::uint8_t* block) const {
    const __m256i zero = _mm256_setzero_si256();
    BlockMasks masks;
    for (std::size_t half = 0; half < 2; ++half) {
      const std::uint8_t* at = block + 32 * half;
      const __m256i bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      __m256i fits = _mm256_set1_epi8(-1);
      for (std::size_t i = 0; i < count; ++i) {
        const __m256i probed = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(at + offsets_[i]));
        fits = _mm256_and_si256(
            fits, nibble_lookup(probed, tables_[i].low, tables_[i].high));
      }
      const Avx2Ends ends = avx2_ends(bytes);
      // The lanes that fit no bucket and hold no NUL.
      const __m256i quiet =
          _mm256_andnot_si256(ends.nuls, _mm256_cmpeq_epi8(fits, zero));
      add_half(masks, ends, ~bits_of(_mm256_movemask_epi8(quiet)) & 0xFFFFFFFFU,
               half);
    }
    return masks;
  }

  // Loud where the bytes under every probe may fit a bucket, or a byte is
  // a CR or a NUL.
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) Avx2Lanes lanes(
      const std::uint8_t* block) const {
    return probe_lanes(*this, block);
  }

  // For probe_lanes: where probe `i` lets the bytes under it through.
  static constexpr auto count = static_cast<std::size_t>(probes);
  std::size_t offset(std::size_t i) const { return offsets_[i]; }
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i fits(
      std::size_t i, __m256i probed) const {
    return nibble_lookup(probed, tables_[i].low, tables_[i].high);
  }

  std::size_t reads() const { return reads_; }

 private:
  // One probe's nibble tables, in registers.
  struct Tables {
    __m256i low;
    __m256i high;
  };

  std::array<Tables, count> tables_{};
  std::array<std::size_t, count> offsets_{};
  std::size_t reads_;
};

// With a fingerprint whose every probe is of one value: a byte stops as a
// candidate where the byte under every probe, ORed with its mask, is the
// probe's value; NULs and line ends always stop.
template <int probes>
class ClassifyCompare {
 public:
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) explicit ClassifyCompare(
      const PlanTables& plan)
      : reads_(block_size + plan.filter.reach) {
    for (std::size_t i = 0; i < count; ++i) {
      const Probe& probe = plan.filter.probes[i];
      tests_[i] = {_mm256_set1_epi8(static_cast<char>(probe.or_mask)),
                   _mm256_set1_epi8(static_cast<char>(probe.value))};
      offsets_[i] = probe.offset;
    }
  }

  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) BlockMasks operator()(
      const std::uint8_t* block) const {
    BlockMasks masks;
    for (std::size_t half = 0; half < 2; ++half) {
      const std::uint8_t* at = block + 32 * half;
      const __m256i bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      __m256i fits = _mm256_set1_epi8(-1);
      for (std::size_t i = 0; i < count; ++i) {
        const __m256i probed = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(at + offsets_[i]));
        fits = _mm256_and_si256(
            fits, _mm256_cmpeq_epi8(_mm256_or_si256(probed, tests_[i].or_mask),
                                    tests_[i].value));
      }
      const Avx2Ends ends = avx2_ends(bytes);
      add_half(masks, ends,
               bits_of(_mm256_movemask_epi8(_mm256_or_si256(ends.nuls, fits))),
               half);
    }
    return masks;
  }

  // Loud where the bytes under every probe fit, or a byte is a CR or a NUL.
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) Avx2Lanes lanes(
      const std::uint8_t* block) const {
    return probe_lanes(*this, block);
  }

  // For probe_lanes: where probe `i` lets the bytes under it through.
  static constexpr auto count = static_cast<std::size_t>(probes);
  std::size_t offset(std::size_t i) const { return offsets_[i]; }
  __attribute__((target("avx2,bmi,bmi2,lzcnt"))) __m256i fits(
      std::size_t i, __m256i probed) const {
    return _mm256_cmpeq_epi8(_mm256_or_si256(probed, tests_[i].or_mask),
                             tests_[i].value);
  }

  std::size_t reads() const { return reads_; }

 private:
  // One probe's test, in registers.
  struct Test {
    __m256i or_mask;
    __m256i value;
  };

  std::array<Test, count> tests_{};
  std::array<std::size_t, count> offsets_{};
  std::size_t reads_;
};

template <bool keep>
void take_lines_sse2(const PlanTables& plan, const std::uint8_t* data,
                     std::size_t end, LineBlocks& run) {
  take_lines_with<ClassifySse2, keep>(plan, data, end, run);
}

std::size_t find_stop_sse2(const PlanTables& plan, const std::uint8_t* data,
                           std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifySse2>(plan, data, position, limit);
}

template <int probes, bool keep>
void take_lines_sse2_compare(const PlanTables& plan, const std::uint8_t* data,
                             std::size_t end, LineBlocks& run) {
  take_lines_with<ClassifySse2Compare<probes>, keep>(plan, data, end, run);
}

template <int probes>
std::size_t find_stop_sse2_compare(const PlanTables& plan,
                                   const std::uint8_t* data,
                                   std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifySse2Compare<probes>>(plan, data, position,
                                                     limit);
}

template <int probes>
BlockRoutines sse2_compare_routines() {
  return {take_lines_sse2_compare<probes, false>,
          take_lines_sse2_compare<probes, true>,
          find_stop_sse2_compare<probes>};
}

template <bool keep>
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) void take_lines_avx2(
    const PlanTables& plan, const std::uint8_t* data, std::size_t end,
    LineBlocks& run) {
  take_lines_with<ClassifyAvx2, keep>(plan, data, end, run);
}

__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) std::size_t
find_stop_avx2(const PlanTables& plan, const std::uint8_t* data,
               std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifyAvx2>(plan, data, position, limit);
}

template <int probes, bool keep>
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) void
take_lines_fingerprint(const PlanTables& plan, const std::uint8_t* data,
                       std::size_t end, LineBlocks& run) {
  take_lines_with<ClassifyFingerprint<probes>, keep>(plan, data, end, run);
}

template <int probes>
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) std::size_t
find_stop_fingerprint(const PlanTables& plan, const std::uint8_t* data,
                      std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifyFingerprint<probes>>(plan, data, position,
                                                     limit);
}

template <int probes, bool keep>
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) void take_lines_compare(
    const PlanTables& plan, const std::uint8_t* data, std::size_t end,
    LineBlocks& run) {
  take_lines_with<ClassifyCompare<probes>, keep>(plan, data, end, run);
}

template <int probes>
__attribute__((target("avx2,bmi,bmi2,lzcnt"), flatten)) std::size_t
find_stop_compare(const PlanTables& plan, const std::uint8_t* data,
                  std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifyCompare<probes>>(plan, data, position, limit);
}

template <int probes>
BlockRoutines fingerprint_routines(bool compared) {
  if (compared) {
    return {take_lines_compare<probes, false>, take_lines_compare<probes, true>,
            find_stop_compare<probes>};
  }
  return {take_lines_fingerprint<probes, false>,
          take_lines_fingerprint<probes, true>, find_stop_fingerprint<probes>};
}

}  // namespace

BlockRoutines sse2_routines() {
  return {take_lines_sse2<false>, take_lines_sse2<true>, find_stop_sse2};
}

BlockRoutines sse2_compare_routines(int probes) {
  static_assert(max_probes == 4, "a routine for each number of probes");
  switch (probes) {
    case 1:
      return sse2_compare_routines<1>();
    case 2:
      return sse2_compare_routines<2>();
    case 3:
      return sse2_compare_routines<3>();
    default:
      return sse2_compare_routines<4>();
  }
}

BlockRoutines avx2_routines() {
  return {take_lines_avx2<false>, take_lines_avx2<true>, find_stop_avx2};
}

BlockRoutines avx2_fingerprint_routines(int probes, bool compared) {
  static_assert(max_probes == 4, "a routine for each number of probes");
  switch (probes) {
    case 1:
      return fingerprint_routines<1>(compared);
    case 2:
      return fingerprint_routines<2>(compared);
    case 3:
      return fingerprint_routines<3>(compared);
    default:
      return fingerprint_routines<4>(compared);
  }
}

}  // namespace kws

#endif
