// Builds the tables of the block routines for the compiled strings and
// chooses, once, the routine that this CPU runs.
#include "skip_plan.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace kws {
namespace {

#if defined(__x86_64__)

constexpr std::uint8_t cr = '\r';
constexpr std::uint8_t lf = '\n';

bool is_letter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The SSE2 tests for every stop byte but CR and LF, which it finds anyway:
// a letter whose other case also stops takes one test for both. False when
// more tests would be needed than the routine holds.
bool plan_sse2_tests(PlanTables& plan, const ByteTable& classes) {
  plan.tests = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (classes[byte] == ordinary_byte || byte == cr || byte == lf) continue;
    std::uint8_t or_mask = 0;
    if (is_letter(byte)) {
      const auto other = static_cast<std::uint8_t>(byte ^ 0x20);
      if (classes[other] != ordinary_byte) {
        if (byte < other) continue;  // the lower-case one adds the test
        or_mask = 0x20;
      }
    }
    if (plan.tests == static_cast<int>(plan.values.size())) return false;
    const auto at = static_cast<std::size_t>(plan.tests++);
    plan.or_masks[at] = or_mask;
    plan.values[at] = byte;
  }
  return true;
}

// The nibble tables: every high nibble in use gets a bit of its own while
// there are bits; past eight, nibbles share bits and some ordinary bytes
// pass as stops.
void plan_nibbles(PlanTables& plan, const ByteTable& classes) {
  unsigned next_bit = 0;
  for (unsigned high = 0; high < 16; ++high) {
    bool used = false;
    for (unsigned low = 0; low < 16; ++low) {
      if (classes[high << 4 | low] != ordinary_byte) used = true;
    }
    if (!used) continue;
    const auto bit = static_cast<std::uint8_t>(1U << (next_bit++ % 8));
    plan.high_nibbles[high] =
        static_cast<std::uint8_t>(plan.high_nibbles[high] | bit);
    for (unsigned low = 0; low < 16; ++low) {
      if (classes[high << 4 | low] != ordinary_byte) {
        plan.low_nibbles[low] =
            static_cast<std::uint8_t>(plan.low_nibbles[low] | bit);
      }
    }
  }
}

// LZCNT, from the CPU's extended feature bits.
bool cpu_has_lzcnt() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  constexpr unsigned lzcnt_bit = 1U << 5U;
  return __get_cpuid(0x80000001U, &eax, &ebx, &ecx, &edx) != 0 &&
         (ecx & lzcnt_bit) != 0;
}

bool cpu_has_avx2() {
  // Asked once: the answer does not change while the program runs. The
  // AVX2 routines count the bits of their masks with BMI's instructions
  // and LZCNT, which the compilers' feature test does not name alike.
  static const bool has = __builtin_cpu_supports("avx2") != 0 &&
                          __builtin_cpu_supports("bmi") != 0 &&
                          __builtin_cpu_supports("bmi2") != 0 &&
                          cpu_has_lzcnt();
  return has;
}
#endif

}  // namespace

bool routine_available(ScanRoutine routine) {
#if defined(__x86_64__)
  if (routine == ScanRoutine::avx2) return cpu_has_avx2();
  return true;
#else
  return routine != ScanRoutine::sse2 && routine != ScanRoutine::avx2;
#endif
}

SkipPlan::SkipPlan(const SearchSettings& settings, const Tables& tables,
                   ScanRoutine wanted, std::uint16_t stop_slots)
    : settings_(settings),
      strings_(tables),
      wanted_(wanted),
      stop_slots_(stop_slots) {
  build(text_frequencies());
}

SkipPlan::SkipPlan(const SkipPlan& base, const ByteFrequencies& frequencies)
    : settings_(base.settings_),
      strings_(base.strings_),
      wanted_(base.wanted_),
      stop_slots_(base.stop_slots_) {
  build(frequencies);
}

bool SkipPlan::refit(const ByteFrequencies& frequencies, double least_gain) {
  if (!tables_.filter.active) return false;
  const ProbeOffsets chosen =
      choose_probes(settings_, strings_, stop_slots_, frequencies);
  const ProbeOffsets current = offsets_of(tables_.filter);
  if (chosen == current) return false;
  if (least_gain > 1.0 &&
      least_gain * stop_chance(settings_, strings_, stop_slots_, chosen,
                               frequencies) >
          stop_chance(settings_, strings_, stop_slots_, current, frequencies)) {
    return false;
  }
  build(frequencies);
  return true;
}

void SkipPlan::build(const ByteFrequencies& frequencies) {
  const Tables& tables = strings_;
  ScanRoutine wanted = wanted_;
  tables_ = PlanTables{};
  routine_ = ScanRoutine::reference;
  routines_ = BlockRoutines{};
  tables_.classes = &tables.first_char_class;
  tables_.filter =
      plan_fingerprint(settings_, tables, stop_slots_, frequencies);
  tables_.filter.wasted_stops = wasted_stops_;
  if (wanted == ScanRoutine::reference) return;
  routine_ = ScanRoutine::portable;
  routines_ = portable_routines();
#if defined(__x86_64__)
  const bool sse2_fits = plan_sse2_tests(tables_, tables.first_char_class);
  plan_nibbles(tables_, tables.first_char_class);
  if (wanted == ScanRoutine::best) {
    wanted = cpu_has_avx2() ? ScanRoutine::avx2 : ScanRoutine::sse2;
  }
  if (wanted == ScanRoutine::avx2 && cpu_has_avx2()) {
    routine_ = ScanRoutine::avx2;
    const Fingerprint& filter = tables_.filter;
    routines_ =
        filter.active && filter.vectored
            ? avx2_fingerprint_routines(filter.probe_count, filter.compared)
            : avx2_routines();
  } else if (wanted == ScanRoutine::sse2) {
    const Fingerprint& filter = tables_.filter;
    if (filter.active && filter.compared) {
      routine_ = ScanRoutine::sse2;
      routines_ = sse2_compare_routines(filter.probe_count);
    } else if (sse2_fits) {
      routine_ = ScanRoutine::sse2;
      routines_ = sse2_routines();
    }
  }
#endif
}

}  // namespace kws
