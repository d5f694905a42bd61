// The byte-by-byte scan of one file in passes through scan_buffer.
#include "scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "line_ends.h"
#include "listing.h"

namespace kws {
namespace {

constexpr std::string_view header_lead = "+- Searching> ";
constexpr std::string_view hex_skipped = "Hex file skipped";
constexpr std::string_view open_failure = "\r\n Some open failure: ";
constexpr std::string_view read_failure = "\r\n Some read failure: ";

// The length of the well-formed UTF-8 sequence that starts `bytes`, or 0.
// A sequence cut off by the end of `bytes` counts as well formed.
std::size_t utf8_sequence_length(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  // The range the second byte must lie in: it rules out overlong forms,
  // surrogates and code points above U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return i;
    const std::uint8_t byte = bytes[i];
    if (byte < low || byte > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace

int count_binary_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  int count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Eight bytes of 9 to 127 at a time: none counts. A byte below 9
    // borrows into its bit 7 when 9 is taken from it.
    if (bytes.size() - at >= sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if (((word | (word - 9 * ones)) & highs) == 0) {
        at += sizeof word;
        continue;
      }
    }
    const std::uint8_t byte = bytes[at];
    if (byte < 0x80) {
      if (byte <= 8) ++count;
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes.subspan(at));
    if (length == 0) {
      ++count;
      ++at;
    } else {
      at += length;
    }
  }
  return count;
}

Scanner::Scanner(const SearchSettings& settings, const CompiledSearch& search,
                 Listing& listing, FileSource& file)
    : settings_(settings),
      tables_(search.tables()),
      fitting_(search),
      plan_(fitting_.plan()),
      listing_(listing),
      file_(file),
      and_window_(settings.span, tables_.patterns, listing),
      hits_(settings, tables_, listing, and_window_, plan_.skips()),
      first_byte_slots_(hits_.first_byte_slots()),
      scan_(std::make_unique<ScanState>()),
      keep_history_(settings.window_search && !settings.whole_document) {
  path_.reserve(4096);
  header_.reserve(4096 + header_lead.size());
}

void Scanner::search_file(std::string_view path_prefix, std::string_view name,
                          int folder, std::size_t entry_length) {
  listing_.check_interrupt();  // Ctrl-C between two files
  path_.assign(path_prefix);
  path_.append(name);
  if (!file_.open_in(folder, path_.c_str() + path_.size() - entry_length,
                     path_.c_str())) {
    listing_.fail_on_file(open_failure, path_, file_.error());
  }
  if (settings_.unix_style) {
    header_.assign(name);
    header_.push_back(':');
    listing_.set_file_prefix(header_);
  } else {
    header_.assign(header_lead);
    header_.append(path_);
    listing_.file_header(header_);
    listing_.set_file_prefix({});
  }
  start_file();
  if (looks_binary() && !settings_.binary_too) {
    if (!settings_.unix_style) listing_.file_notice(hex_skipped);
    file_.close();
    // What was read sufficed to skip the file, but a read that failed on
    // the way fails the run here as in any other file.
    if (read_error_ != 0) {
      listing_.fail_on_file(read_failure, path_, read_error_);
    }
    return;
  }
  for (;;) {
    if (plan_.skips()) {
      scan_pass_fast();
    } else {
      scan_pass();
    }
    if (scan_->scan_buffer.last_pass() || scan_->file_done) break;
    refill();
    // When the last pass stopped at many candidates that came to nothing,
    // the probes of the plans are chosen again for the bytes ahead.
    fitting_.after_pass(bytes_ahead());
  }
  and_window_.finish_file(*scan_, window_);
  file_.close();
  // What was read before a failed read has been searched and listed.
  if (read_error_ != 0) listing_.fail_on_file(read_failure, path_, read_error_);
  listing_.check_interrupt();
  listing_.glance_at_reader();
}

void Scanner::start_file() {
  ScanState& scan = *scan_;
  scan.line_counter = 1;
  scan.line_history.fill(line_record{});
  line_record& first = scan.current();
  first.start = 0;
  first.line_no = 1;
  first.holds_line = true;
  scan.file_done = false;
  read_error_ = 0;
  window_.reset();
  fitting_.start_file();
  scan.scan_buffer.start([this](std::uint8_t* into, std::size_t size) {
    return read_some(into, size);
  });
  scan_position_ = 0;
}

bool Scanner::looks_binary() const {
  const std::span<const std::uint8_t> bytes = scan_->scan_buffer.bytes();
  return count_binary_bytes(bytes.first(
             std::min(bytes.size(), binary_test_size))) > binary_byte_limit;
}

void Scanner::scan_pass() {
  ScanState& scan = *scan_;
  std::size_t position = scan_position_;
  break_threshold_ = position + break_distance + 1;
  const std::size_t pass_limit = scan.scan_buffer.pass_limit();
  while (position < pass_limit) {
    position = step(position);
    if (scan.file_done) break;
  }
  scan_position_ = position;
}

std::size_t Scanner::step(std::size_t position) {
  ScanState& scan = *scan_;
  const std::uint8_t byte_class =
      tables_.first_char_class[scan.scan_buffer[position]];
  if (byte_class == ordinary_byte) {
    if (position >= break_threshold_) break_long_line(position);
    return position + 1;
  }
  listing_.check_interrupt();
  if (byte_class == line_end_byte) return line_end(position);
  if (byte_class == nul_byte) {
    scan.scan_buffer.neutralise_nul(position);
    return position + 1;
  }
  return candidate(position);
}

std::size_t Scanner::candidate(std::size_t position) {
  ScanState& scan = *scan_;
  const bool after_word = settings_.word_only && position > 0 &&
                          tables_.word_char[scan.scan_buffer[position - 1]];
  const int slot =
      after_word ? no_hit : test_position(settings_, tables_, scan, position);
  if (slot == no_hit) return position + 1;
  return hits_.handle_hit(scan, window_, position, slot);
}

void Scanner::scan_pass_fast() {
  ScanState& scan = *scan_;
  const ScanBuffer& buffer = scan.scan_buffer;
  const std::size_t pass_limit = buffer.pass_limit();
  std::size_t position = scan_position_;
  break_threshold_ = position + break_distance + 1;
  // The positions of the last pass are gone.
  forget_look_ahead();
  while (position < pass_limit) {
    // A window waiting for its balance, a break the scan has made ahead of
    // a line that began since: the byte by byte walk does what they need.
    if (window_.window_waiting ||
        (buffer.break_ahead() && position < break_threshold_)) {
      position = step(position);
      forget_look_ahead();
      if (scan.file_done) break;
      continue;
    }
    if (position >= break_threshold_) {
      position = take_long_line(position);
      if (scan.file_done) break;
      continue;
    }
    // At a line's start, or at the end of a line that has been settled:
    // the lines ahead are new.
    if (fitting_.rare_plan() != nullptr && position != rare_stop_ &&
        (position == scan.current().start || is_line_end(buffer[position]))) {
      position = take_rare_lines(position);
    }
    bool at_stop = false;
    position = take_line_blocks(position, at_stop);
    if (!at_stop) {
      const std::size_t limit = std::min(break_threshold_, pass_limit);
      if (position >= limit) continue;
      position = plan_.find_stop(buffer.data(), position, limit);
      if (position >= limit) continue;
    }
    position = take_stop(position);
    if (scan.file_done) break;
  }
  scan_position_ = position;
}

std::size_t Scanner::take_stop(std::size_t position) {
  const ScanBuffer& buffer = scan_->scan_buffer;
  if (tables_.first_char_class[buffer[position]] == candidate_byte) {
    const int stop =
        plan_.candidate_stop(buffer.data(), buffer.length(), position);
    if (stop == passed_over) {
      listing_.check_interrupt();
      return position + 1;
    }
    if (!settings_.strip_high_bit) return take_candidate(position, stop);
  }
  const std::size_t next = step(position);
  // A reported line may be broken ahead of the scan, and under option h
  // the strings tried clear bit 7 of the bytes they compare.
  if (next != position + 1 || settings_.strip_high_bit) forget_look_ahead();
  return next;
}

std::size_t Scanner::take_candidate(std::size_t position, int stop) {
  ScanState& scan = *scan_;
  const ScanBuffer& buffer = scan.scan_buffer;
  listing_.check_interrupt();
  // As step and candidate take it, with the bytes only read.
  const std::uint8_t* const data = buffer.data();
  int slot = no_hit;
  if (stop >= 0) {
    // The filter found the string, and it is the first that fits here:
    // the main plan's filter stops for every string, so none it passes
    // over can come before it.
    slot = stop;
  } else {
    if (settings_.word_only && position > 0 &&
        tables_.word_char[data[position - 1]]) {
      return position + 1;
    }
    slot = first_matching_slot(settings_, tables_, data, buffer.length(),
                               position, first_byte_slots_[data[position]]);
  }
  if (slot == no_hit) return position + 1;
  const std::size_t next = hits_.handle_hit(scan, window_, position, slot);
  // A reported line may be broken ahead of the scan.
  if (next != position + 1) forget_look_ahead();
  return next;
}

std::size_t Scanner::take_long_line(std::size_t position) {
  ScanBuffer& buffer = scan_->scan_buffer;
  // Only ordinary bytes look ahead.
  if (tables_.first_char_class[buffer[position]] != ordinary_byte) {
    return take_stop(position);
  }
  look_past(position);
  // The bytes before `quiet_end` look ahead and find nothing to do: a line
  // end first, or no blank within their reach.
  std::size_t quiet_end = clear_end_;
  if (!look_ended_) {
    if (clear_end_ < buffer.length()) quiet_end -= break_look_ahead;
  } else if (buffer[clear_end_] == ' ') {
    quiet_end = std::max(position, clear_end_ - break_look_ahead);
  }
  if (position >= quiet_end) {
    // An ordinary byte whose look-ahead reaches the blank: the line is
    // broken there, and the bytes up to the break see it first.
    buffer.break_at(clear_end_);
    ++position;
    quiet_end = clear_end_;
  }
  const std::size_t pass_limit = buffer.pass_limit();
  const std::size_t end = std::min(quiet_end, pass_limit);
  const std::size_t stop =
      position < end ? plan_.find_stop(buffer.data(), position, end) : end;
  listing_.check_interrupt();
  if (stop < end) return take_stop(stop);
  // The byte at the end of the quiet bytes is taken here as well when it is
  // a stop: most often the line end, or the break just made.
  if (end < pass_limit &&
      tables_.first_char_class[buffer[end]] != ordinary_byte) {
    return take_stop(end);
  }
  return end;
}

void Scanner::look_past(std::size_t position) {
  // How far one look goes: enough that a line without a blank is walked
  // in long runs, little enough that the bytes are still in the cache.
  constexpr std::size_t look_span = 512;
  static_assert(look_span > break_look_ahead,
                "a look that finds nothing lets the scan move on");
  const ScanBuffer& buffer = scan_->scan_buffer;
  if (position < clear_from_ || position >= clear_end_) {
    clear_from_ = position;
    clear_end_ = position + 1;
    look_ended_ = false;
  }
  if (look_ended_) return;
  const std::size_t to = std::min(buffer.length(), position + 1 + look_span);
  if (clear_end_ >= to) return;
  clear_end_ = find_look_ahead_end(buffer.data(), clear_end_, to);
  look_ended_ = clear_end_ < to;
}

LineBlocks Scanner::start_run(std::size_t position) const {
  LineBlocks run;
  run.position = position;
  run.threshold = break_threshold_;
  run.data_length = scan_->scan_buffer.length();
  return run;
}

std::size_t Scanner::run_end() const {
  // Ctrl-C is looked at between runs, which go on to the pass limit: the
  // blocks of a whole pass take microseconds.
  return scan_->scan_buffer.pass_limit();
}

std::size_t Scanner::take_line_blocks(std::size_t position, bool& at_stop) {
  ScanState& scan = *scan_;
  LineBlocks run = start_run(position);
  run.keep_starts = keep_history_;
  // Under option h the strings tried change the bytes ahead, and the
  // window mode keeps the starts of its lines: a long line is left to
  // take_long_line there.
  run.find_breaks = !keep_history_ && !settings_.strip_high_bit;
  // With a rare plan the lines after the line a run begins in are left to
  // it again.
  run.to_line_end = fitting_.rare_plan() != nullptr && !keep_history_;
  plan_.take_lines(scan.scan_buffer.data(), run_end(), run);
  listing_.check_interrupt();
  at_stop = run.at_stop;
  // The breaks the run took as line ends, and passed.
  for (std::size_t k = 0; k < run.break_count; ++k) {
    scan.scan_buffer.break_passed(run.breaks[k]);
  }
  if (run.at_break) {
    // The blank the look-ahead finds: the stop taken next is the break.
    scan.scan_buffer.break_at(run.position);
  }
  if (run.at_break || run.break_count != 0) forget_look_ahead();
  if (run.lines == 0 && run.break_count == 0) return run.position;
  if (!keep_history_) {
    // Only the window mode reads the lines before the current one: the
    // others see the last line of the run alone.
    scan.line_counter += run.lines;
    begin_line(run.line_start);
    return run.position;
  }
  // The window mode reads the records of its span only; older ones are
  // never read again.
  const std::size_t window_lines =
      std::max<std::size_t>(1, static_cast<std::size_t>(settings_.span));
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(run.lines, window_lines));
  const std::uint64_t newest = scan.line_counter + run.lines;
  for (std::size_t older = count; older-- > 0;) {
    scan.line_counter = newest - older;
    begin_line(run.starts[(run.lines - 1 - older) % history_size]);
  }
  return run.position;
}

std::size_t Scanner::take_rare_lines(std::size_t position) {
  ScanState& scan = *scan_;
  LineBlocks run = start_run(position);
  run.keep_starts = false;
  fitting_.rare_plan()->take_lines(scan.scan_buffer.data(), run_end(), run);
  listing_.check_interrupt();
  if (run.at_stop) ++fitting_.costs().rare_lines;
  if (run.lines > 0) {
    scan.line_counter += run.lines;
    begin_line(run.line_start);
    position = run.line_start;
  }
  rare_stop_ = position;
  return position;
}

std::size_t Scanner::line_end(std::size_t position) {
  ScanState& scan = *scan_;
  const bool made_by_scan = scan.scan_buffer.reach_break(position);
  // Behind the data lie zero bytes, which never pair.
  const bool paired =
      pairs_with(scan.scan_buffer[position], scan.scan_buffer[position + 1]);
  if (paired) ++position;
  // The rest of a line the scan broke keeps its number, unless the break
  // stands just before the file's own line end.
  if (!made_by_scan || paired) ++scan.line_counter;
  begin_line(position + 1);
  if (window_.window_waiting) and_window_.show_window(scan, window_);
  return position + 1;
}

void Scanner::begin_line(std::size_t start) {
  ScanState& scan = *scan_;
  scan.line_history.push();
  line_record& line = scan.current();
  line = line_record{};
  line.start = start;
  line.line_no = scan.line_counter;
  line.holds_line = true;
  break_threshold_ = start + break_distance;
}

void Scanner::break_long_line(std::size_t position) {
  ScanState& scan = *scan_;
  const std::size_t end =
      std::min(scan.scan_buffer.length(), position + 1 + break_look_ahead);
  for (std::size_t at = position + 1; at < end; ++at) {
    const std::uint8_t byte = scan.scan_buffer[at];
    if (is_line_end(byte)) return;
    if (byte == ' ') {
      scan.scan_buffer.break_at(at);
      return;
    }
  }
}

void Scanner::refill() {
  ScanState& scan = *scan_;
  listing_.check_interrupt();
  listing_.glance_at_reader();
  scan.scan_buffer.refill([this](std::uint8_t* into, std::size_t size) {
    return read_some(into, size);
  });
  scan_position_ -= refill_size;
  for (line_record& line : scan.line_history) {
    line.start = line.start >= refill_size ? line.start - refill_size : 0;
  }
}

std::span<const std::uint8_t> Scanner::bytes_ahead() const {
  const std::span<const std::uint8_t> bytes = scan_->scan_buffer.bytes();
  return bytes.subspan(std::min(scan_position_, bytes.size()));
}

std::size_t Scanner::read_some(std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (read_error_ == 0) {
    got = file_.read(into, size);
    if (got > 0) break;
    const int error = file_.error();
    if (error == 0) break;  // the end of the file
    // A signal is no end of the file; Ctrl-C is looked at before the retry.
    listing_.check_interrupt();
    if (error != EINTR) read_error_ = error;
  }
  listing_.check_interrupt();
  return got;
}

}  // namespace kws
