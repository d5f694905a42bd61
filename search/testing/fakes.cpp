// The in-memory platform for unit tests.
#include "testing/fakes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "file_list.h"
#include "listing.h"
#include "run.h"

namespace kws::testing {

void StringSink::write(std::string_view bytes) {
  if (error_ != 0) return;
  if (fail_error != 0 && text.size() + bytes.size() > fail_after) {
    error_ = fail_error;
    return;
  }
  text.append(bytes);
}

void StringSink::check_reader() {
  ++reader_checks;
  if (reader_goes_at > 0 && reader_checks >= reader_goes_at) reader_gone = true;
  if (reader_gone && error_ == 0) error_ = EPIPE;
}

bool MemoryFile::open(const char* path) {
  opened.emplace_back(path);
  const auto refused = open_errors.find(path);
  const auto found = files.find(path);
  error_ = refused != open_errors.end() ? refused->second
           : found == files.end()       ? ENOENT
                                        : 0;
  if (error_ != 0) return false;
  current_ = &found->second;
  offset_ = 0;
  open_ = true;
  return true;
}

std::size_t MemoryFile::read(std::uint8_t* into, std::size_t size) {
  ++reads;
  error_ = 0;
  if (!open_) return 0;
  if (offset_ == interrupt_at) interrupt_requested = 1;
  if (const auto fault = read_faults.find(offset_);
      fault != read_faults.end()) {
    error_ = fault->second;
    if (error_ == EINTR) read_faults.erase(fault);
    return 0;
  }
  const std::size_t left = current_->size() - offset_;
  const std::size_t count = std::min({size, left, chunk, room_before_plants()});
  std::memcpy(into, current_->data() + offset_, count);
  offset_ += count;
  return count;
}

std::size_t MemoryFile::room_before_plants() const {
  std::size_t room = static_cast<std::size_t>(-1);
  const auto fault = read_faults.upper_bound(offset_);
  if (fault != read_faults.end()) room = fault->first - offset_;
  if (interrupt_at > offset_) room = std::min(room, interrupt_at - offset_);
  return room;
}

bool MemoryDirectory::open(const char* directory) {
  opened.emplace_back(directory);
  const auto failure = failures.find(directory);
  const auto found = directories.find(directory);
  if (failure != failures.end() || found == directories.end()) {
    error_ = failure != failures.end() ? failure->second : ENOENT;
    return false;
  }
  const auto read_failure = read_failures.find(directory);
  levels_.push_back(
      {&found->second, 0,
       read_failure == read_failures.end() ? 0 : read_failure->second});
  most_open = std::max(most_open, levels_.size());
  return true;
}

const char* MemoryDirectory::next() {
  if (++calls == interrupt_at_call) interrupt_requested = 1;
  if (levels_.empty()) return nullptr;
  Level& level = levels_.back();
  if (level.index >= level.entries->size()) {
    error_ = level.end_error;
    return nullptr;
  }
  return (*level.entries)[level.index++].name.c_str();
}

const MemoryDirectory::Entry* MemoryDirectory::find(const char* name) const {
  for (const Entry& entry : *levels_.back().entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool MemoryDirectory::is_searchable_file(const char* name) {
  const Entry* entry = find(name);
  return entry != nullptr && entry->is_regular;
}

bool MemoryDirectory::is_folder(const char* name) {
  const Entry* entry = find(name);
  return entry != nullptr && entry->is_folder;
}

void MemoryDirectory::close() {
  if (!levels_.empty()) levels_.pop_back();
}

int ScriptedKeys::wait_key() {
  ++waits;
  if (keys.empty()) return no_terminal;
  const int key = keys.front();
  keys.pop_front();
  return key;
}

void FakePlatform::add_file(const std::string& name,
                            const std::string& content) {
  file.files[name] = content;
  directory.directories["."].push_back({name, true});
}

int FakePlatform::run(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  try {
    return kws::run(views, platform, routine);
  } catch (const RunEnded& ended) {
    return ended.exit_code;
  }
}

void RecordedFiles::take(const FoundFile& file) {
  prefixes.emplace_back(file.prefix);
  names.emplace_back(file.name);
}

int FakePlatform::walk(std::string_view specification, RecordedFiles& found,
                       const SearchSettings& settings) {
  Listing listing(settings, platform);
  try {
    search_file_list(specification, directory, found, listing);
  } catch (const RunEnded& ended) {
    return ended.exit_code;
  }
  return -1;
}

std::string visible(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace kws::testing
