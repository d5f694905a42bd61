// The records of a worker's listing and their replay.
#include "listing_record.h"

#include <cstring>

#include "listing.h"

namespace kws {

void add_record(std::string& records, char kind, std::string_view text) {
  const auto length = static_cast<std::uint32_t>(text.size());
  char head[record_head_size];
  head[0] = kind;
  std::memcpy(head + 1, &length, sizeof length);
  records.append(head, sizeof head);
  records.append(text);
}

bool ReaderLooks::due() {
  const auto now = std::chrono::steady_clock::now();
  if (looked_ && now < next_) return false;
  looked_ = true;
  next_ = now + reader_look_interval;
  return true;
}

void replay_records(std::string_view records, Listing& listing,
                    ReaderLooks& looks) {
  std::size_t at = 0;
  while (at < records.size()) {
    // Ctrl-C ends the run before the next line, as it does a search.
    listing.check_interrupt();
    const char kind = records[at];
    std::uint32_t length = 0;
    std::memcpy(&length, records.data() + at + 1, sizeof length);
    at += record_head_size;
    const std::string_view text = records.substr(at, length);
    at += length;
    if (kind == note_record) {
      listing.note(text);
    } else if (kind == reader_record) {
      if (looks.due()) listing.check_reader();
    } else {
      listing.write_recorded(text);
    }
  }
}

ListingRecord::ListingRecord(RecordOutlet& outlet, std::size_t piece_size)
    : outlet_(outlet), piece_size_(piece_size) {
  records_.reserve(piece_size + 4096);
  ending_.lead.reserve(64);
  ending_.path.reserve(4096);
}

void ListingRecord::start_file() {
  records_.clear();
  lines_waiting_ = false;
  ending_.kind = FileEnding::Kind::listed;
}

void ListingRecord::add(char kind, std::string_view text) {
  if (!records_.empty() &&
      records_.size() + record_head_size + text.size() > piece_size_) {
    lines_waiting_ = false;
    outlet_.hand_over(records_);
  }
  add_record(records_, kind, text);
}

void ListingRecord::fail(std::string_view message) {
  ending_.kind = FileEnding::Kind::failed;
  ending_.lead.assign(message);
  stop();
}

void ListingRecord::fail_on_file(std::string_view lead, std::string_view path,
                                 int error) {
  ending_.kind = FileEnding::Kind::failed_on;
  ending_.lead.assign(lead);
  ending_.path.assign(path);
  ending_.error = error;
  stop();
}

void ListingRecord::interrupted() {
  ending_.kind = FileEnding::Kind::interrupted;
  stop();
}

void ListingRecord::stop() {
  outlet_.stopped(ending_);
  throw SearchStopped{};
}

}  // namespace kws
