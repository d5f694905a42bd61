// The in-memory platform for unit tests.
#include "testing/fakes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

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
  if (const auto fault = read_faults.find(offset_);
      fault != read_faults.end()) {
    error_ = fault->second;
    if (error_ == EINTR) read_faults.erase(fault);
    return 0;
  }
  const std::size_t left = current_->size() - offset_;
  const std::size_t count = std::min({size, left, chunk});
  std::memcpy(into, current_->data() + offset_, count);
  offset_ += count;
  return count;
}

bool MemoryDirectory::open(const char* directory) {
  opened.emplace_back(directory);
  const auto found = directories.find(directory);
  if (found == directories.end()) return false;
  entries_ = &found->second;
  index_ = 0;
  return true;
}

const char* MemoryDirectory::next() {
  if (entries_ == nullptr || index_ >= entries_->size()) return nullptr;
  return (*entries_)[index_++].name.c_str();
}

bool MemoryDirectory::is_searchable_file(const char* name) {
  for (const Entry& entry : *entries_) {
    if (entry.name == name) return entry.is_regular;
  }
  return false;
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
