// The steps from a candidate to its listed line, each against the plain
// rule it stands for: where a line's text stops, its copy with tabs made
// blanks, the strings tried at a byte, and the filter's verdict at a stop.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiled_search.h"
#include "fingerprint.h"
#include "matcher.h"
#include "scan_state.h"
#include "testing/unit_helpers.h"
#include "text_stops.h"

namespace kws {
namespace {

// The first CR, LF or (with `with_zero`) zero byte of [from, limit), a byte
// at a time.
std::size_t stop_bytewise(const std::string& data, std::size_t from,
                          std::size_t limit, bool with_zero) {
  for (std::size_t at = from; at < limit; ++at) {
    const char byte = data[at];
    if (byte == '\r' || byte == '\n' || (with_zero && byte == '\0')) {
      return at;
    }
  }
  return limit;
}

TEST(HitLine, TextStopsAtEveryOffsetFromEveryStartToEveryLimit) {
  // Each stop byte alone among ordinary bytes, at every offset of the
  // two-word and one-word loads and of the tail after them; a stop past
  // the limit (which the loads may read) must not count. The bytes around
  // it are a letter, or bytes that differ from a stop in one bit or have
  // bit 7 set, which a test of words must not take for stops.
  for (const char stop : {'\r', '\n', '\0'}) {
    for (const char filler : {'a', '\x80', '\xFF', '\x8D', '\x0C', '\x01'}) {
      for (std::size_t offset = 0; offset < 48; ++offset) {
        std::string data(64, filler);
        data[offset] = stop;
        for (std::size_t from = 0; from <= 17; ++from) {
          for (std::size_t limit = from; limit <= 48; ++limit) {
            for (const bool with_zero : {false, true}) {
              // The message is made only for a failure.
              EXPECT_EQ(find_text_stop(
                            reinterpret_cast<const std::uint8_t*>(data.data()),
                            from, limit, with_zero),
                        stop_bytewise(data, from, limit, with_zero))
                  << "stop " << int{stop} << " amid " << int{filler} << " at "
                  << offset << ", from " << from << " to " << limit
                  << (with_zero ? ", with zero" : "");
            }
          }
        }
      }
    }
  }
}

TEST(HitLine, CopyMakesEveryTabABlankAndKeepsTheOtherBytes) {
  // Lines of every length up to a full copy, with tabs at the first, the
  // last and scattered places, so that each falls at every place of the
  // vector steps the compiler makes of the copy and of their tails.
  const std::string_view kept = "\x01\x7F\x80\xFF\x08\x0A\x0D\x20\x29";
  for (std::size_t length = 0; length <= hit_line_size; ++length) {
    for (const std::size_t every : {1U, 3U, 7U, 16U, 1000U}) {
      std::string line;
      std::string wanted;
      for (std::size_t i = 0; i < length; ++i) {
        const bool tab = i % every == 0 || i + 1 == length;
        const char byte = tab ? '\t' : kept[i % kept.size()];
        line.push_back(byte);
        wanted.push_back(tab ? ' ' : byte);
      }
      SCOPED_TRACE(std::to_string(length) + " bytes, a tab every " +
                   std::to_string(every));
      ScanState scan;
      testing::load_first_read(scan, "x\n" + line + "\t\tzz");
      scan.current().start = 2;
      copy_hit_line_to(scan, 2 + length);
      EXPECT_EQ(scan.hit_text(), wanted);
    }
  }
}

struct StringsCase {
  const char* name;
  std::string options;
  std::vector<std::string> terms;
};

const StringsCase strings_cases[] = {
    {"first byte decides", "", {"ab", "cd", "ab.x", "e"}},
    {"folded letters", "", {"Coach", "coal", "NE", "SW", "1972"}},
    {"option c", "c", {"Coach", "coal", "NE", "ne"}},
    {"a period first matches any byte", "", {"x", ".b", "..", "b"}},
    {"a period first under option c", "c", {".A", "A."}},
    {"option w", "w", {"cat", "ca", "c"}},
    {"high bytes", "", {"\xE9t\xE9", "\xC9T"}},
    {"sixteen strings",
     "",
     {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9", "j0", "k1", "l2",
      "m3", "n4", "o5", "p6"}},
};

// The search for the strings of `c` under `settings`.
CompiledSearch compiled(const StringsCase& c, const SearchSettings& settings) {
  const std::vector<std::string_view> views(c.terms.begin(), c.terms.end());
  return compile_search(settings, views);
}

// The data every byte value is tried at: each value followed by the bytes
// that complete some string of the cases, at the end of the data too.
std::string probe_data() {
  const std::string tails[] = {"b", "x",  "oach",  "al", "E", "W", "972",
                               "d", "at", "t\xE9", "1",  ".", "A"};
  std::string data;
  for (const std::string& tail : tails) {
    for (int byte = 0; byte < 256; ++byte) {
      data.push_back(static_cast<char>(byte));
      data += tail;
      data.push_back(' ');
    }
  }
  for (int byte = 0; byte < 256; ++byte)
    data.push_back(static_cast<char>(byte));
  return data;
}

TEST(HitLine, StringsByTheirFirstByteFindWhatTestPositionFinds) {
  const std::string data = probe_data();
  for (const StringsCase& c : strings_cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings = testing::settings_with(c.options);
    const CompiledSearch search = compiled(c, settings);
    const Tables& tables = search.tables();
    const std::array<std::uint16_t, 256> slots =
        slots_by_first_byte(settings, tables);
    ScanState scan;
    testing::load_first_read(scan, data);
    const auto* bytes = scan.scan_buffer.data();
    for (std::size_t at = 0; at < data.size(); ++at) {
      SCOPED_TRACE("at " + std::to_string(at));
      ASSERT_EQ(first_matching_slot(settings, tables, bytes, data.size(), at,
                                    slots[bytes[at]]),
                test_position(settings, tables, scan, at));
    }
  }
}

TEST(HitLine, TheFilterStopsWithTheFirstStringThatMatches) {
  // candidate_stop at every byte: passed over exactly where candidate_passes
  // passes over, else the lowest string to stop for that test_position
  // finds there, for filters that stop for every string or for some.
  const std::string data = probe_data();
  for (const StringsCase& c : strings_cases) {
    SCOPED_TRACE(c.name);
    const SearchSettings settings = testing::settings_with(c.options);
    const CompiledSearch search = compiled(c, settings);
    const Tables& tables = search.tables();
    for (const std::uint16_t stop_slots :
         {every_slot, std::uint16_t{0x5555}, std::uint16_t{0x000E}}) {
      SCOPED_TRACE("stop slots " + std::to_string(stop_slots));
      const Fingerprint filter = plan_fingerprint(settings, tables, stop_slots);
      ScanState scan;
      testing::load_first_read(scan, data);
      const auto* bytes = scan.scan_buffer.data();
      for (std::size_t at = 0; at < data.size(); ++at) {
        SCOPED_TRACE("at " + std::to_string(at));
        const int stop = candidate_stop(filter, bytes, data.size(), at);
        if (!filter.active) {
          ASSERT_EQ(stop, not_filtered);
          continue;
        }
        ASSERT_EQ(stop == passed_over,
                  candidate_passes(filter, bytes, data.size(), at));
        if (stop == passed_over) continue;
        // The lowest string to stop for that matches by itself.
        int wanted = no_hit;
        for (int k = 0; k < tables.active_slots && wanted == no_hit; ++k) {
          if ((filter.stop_slots >> k & 1U) == 0) continue;
          if (some_string_matches(settings, tables, bytes, data.size(), at,
                                  static_cast<std::uint16_t>(1U << k)) &&
              !(settings.word_only && at > 0 &&
                tables.word_char[bytes[at - 1]])) {
            wanted = k;
          }
        }
        ASSERT_EQ(stop, wanted);
      }
    }
  }
}

}  // namespace
}  // namespace kws
