// Fuzzes the key decoder: the fuzz bytes are terminal bytes with the times at
// which they arrive. The decoder decides only by the bytes and by whether the
// gap before each byte reaches the wait, so for one timeline the keys must
// not depend on how the bytes are split into reads nor on when, between the
// arrivals, the keys are asked for; nor on the gaps' lengths beyond which
// side of the wait they fall. Every key must be handed out by the end.
//
// Input layout: one byte of flags (bit 0: UTF-8 input), then events of a gap
// byte, a length byte and that many terminal bytes (1 to 8). A gap byte below
// 128 is a gap under the wait, otherwise one of the wait or longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace helpview {
namespace {

constexpr std::size_t longest_event = 8;

void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// Bytes that arrive together at one time.
struct Arrival {
  std::int64_t time_ms;
  std::string bytes;
};

struct Timeline {
  bool utf8 = false;
  std::vector<Arrival> arrivals;
};

Timeline read_timeline(std::string_view data) {
  Timeline timeline;
  if (data.empty()) return timeline;
  timeline.utf8 = (static_cast<std::uint8_t>(data[0]) & 1U) != 0;
  data.remove_prefix(1);
  std::int64_t time_ms = 1000;
  while (data.size() >= 2) {
    const auto gap = static_cast<std::uint8_t>(data[0]);
    const std::size_t length =
        1 + static_cast<std::uint8_t>(data[1]) % longest_event;
    data.remove_prefix(2);
    // Under the wait: 0 to 49 ms; otherwise the wait itself up to 127 ms
    // beyond it, so that both edges are tried.
    time_ms += gap < 128 ? gap % key_sequence_wait_ms
                         : key_sequence_wait_ms + (gap - 128);
    timeline.arrivals.push_back({time_ms, std::string(data.substr(0, length))});
    data.remove_prefix(std::min(length, data.size()));
  }
  return timeline;
}

// A time by which every byte of the timeline has become a key.
std::int64_t settled_time(const Timeline& timeline) {
  return timeline.arrivals.empty()
             ? 0
             : timeline.arrivals.back().time_ms + key_sequence_wait_ms;
}

// Hands out every key that is complete at now_ms, checking that wait_ms
// agrees with next_key.
void take_keys(KeyDecoder& decoder, std::int64_t now_ms,
               std::vector<std::uint8_t>& keys) {
  for (;;) {
    const std::optional<std::int64_t> wait = decoder.wait_ms(now_ms);
    const std::optional<std::uint8_t> key = decoder.next_key(now_ms);
    check(key.has_value() == (wait == std::int64_t{0}),
          "wait_ms is 0 exactly when a key is ready");
    if (!key) return;
    keys.push_back(*key);
  }
}

void check_settled(KeyDecoder& decoder, const Timeline& timeline,
                   std::vector<std::uint8_t>& keys) {
  take_keys(decoder, settled_time(timeline), keys);
  check(!decoder.wait_ms(settled_time(timeline)).has_value(),
        "nothing is left to wait for");
  for (int value = 0; value < 256; ++value) {
    check(!decoder.holds_byte(static_cast<std::uint8_t>(value)),
          "every byte is handed out in a key");
  }
}

// All bytes fed first, the keys asked for once everything has arrived.
std::vector<std::uint8_t> keys_at_the_end(const Timeline& timeline) {
  KeyDecoder decoder(timeline.utf8);
  for (const Arrival& arrival : timeline.arrivals) {
    decoder.feed(arrival.bytes, arrival.time_ms);
  }
  std::vector<std::uint8_t> keys;
  check_settled(decoder, timeline, keys);
  return keys;
}

// A small deterministic generator for the split points and the times of
// asking.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next(std::uint64_t bound) {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) % bound;
  }

 private:
  std::uint64_t state_;
};

// The bytes fed in pieces, and the keys asked for at times between the
// arrivals, as a console polling its terminal would; a wait that ends before
// the next arrival must end in a key.
std::vector<std::uint8_t> keys_asked_along(const Timeline& timeline,
                                           Choices& choices) {
  KeyDecoder decoder(timeline.utf8);
  std::vector<std::uint8_t> keys;
  for (std::size_t i = 0; i < timeline.arrivals.size(); ++i) {
    const Arrival& arrival = timeline.arrivals[i];
    std::string_view bytes = arrival.bytes;
    while (!bytes.empty()) {
      const std::size_t piece = 1 + choices.next(bytes.size());
      decoder.feed(bytes.substr(0, piece), arrival.time_ms);
      bytes.remove_prefix(piece);
      if (choices.next(2) == 0) take_keys(decoder, arrival.time_ms, keys);
    }
    const std::int64_t next_time = i + 1 < timeline.arrivals.size()
                                       ? timeline.arrivals[i + 1].time_ms
                                       : settled_time(timeline);
    std::int64_t now = arrival.time_ms;
    while (choices.next(3) != 0) {
      now += static_cast<std::int64_t>(
          choices.next(static_cast<std::uint64_t>(next_time - now) + 1));
      take_keys(decoder, now, keys);
      const std::optional<std::int64_t> wait = decoder.wait_ms(now);
      if (wait && now + *wait <= next_time) {
        now += *wait;
        check(decoder.wait_ms(now) == std::int64_t{0}, "a wait ends in a key");
        take_keys(decoder, now, keys);
      }
      if (now >= next_time) break;
    }
  }
  check_settled(decoder, timeline, keys);
  return keys;
}

// The same timeline with every gap under the wait made 0 and every other gap
// exactly the wait.
Timeline with_gaps_squeezed(const Timeline& timeline) {
  Timeline squeezed{timeline.utf8, {}};
  std::int64_t time_ms = 1000;
  std::int64_t before = -1;
  for (const Arrival& arrival : timeline.arrivals) {
    if (before >= 0 && arrival.time_ms - before >= key_sequence_wait_ms) {
      time_ms += key_sequence_wait_ms;
    }
    before = arrival.time_ms;
    squeezed.arrivals.push_back({time_ms, arrival.bytes});
  }
  return squeezed;
}

std::uint64_t seed_of(std::string_view data) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char byte : data) {
    hash = (hash ^ static_cast<std::uint8_t>(byte)) * 1099511628211ULL;
  }
  return hash;
}

void fuzz_keys(std::string_view data) {
  const Timeline timeline = read_timeline(data);
  const std::vector<std::uint8_t> reference = keys_at_the_end(timeline);
  Choices choices(seed_of(data));
  for (int round = 0; round < 3; ++round) {
    check(keys_asked_along(timeline, choices) == reference,
          "the keys do not depend on reads or on when they are asked for");
  }
  check(keys_at_the_end(with_gaps_squeezed(timeline)) == reference,
        "the keys depend only on which side of the wait each gap falls");
}

}  // namespace
}  // namespace helpview

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  helpview::fuzz_keys(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
