// The folder steps after "**" and the depth-first walk over the tree.
//
// The folder part from the first "**" on is a row of steps (a last
// component "**" is one more step, before the name pattern "*"): "**" for
// any number of folders, any other step for one folder whose name matches it
// as a file name matches its pattern. Each folder the walk reaches carries
// the set of steps passed so far on the way down to it; its files are
// handed on when every step has been passed. Sets, not single positions, so a
// second "**" means what the first one does and no folder is walked twice.
#include "tree_walk.h"

#include <array>
#include <bitset>
#include <cstring>
#include <string>

#include "file_names.h"
#include "listing.h"

namespace kws {
namespace {

constexpr std::string_view any_depth = "**";
constexpr std::string_view cannot_read = "kws: cannot read folder ";
static_assert(max_tree_depth == 100, "the reason below names the limit");
constexpr std::string_view too_deep = "more than 100 folders below the start";

// A named folder takes one level of the walk and runs of "**" count as one,
// so a row that can ever be passed has at most this many steps.
constexpr std::size_t max_steps = 2 * max_tree_depth + 1;

// Bit k: the first k steps are passed.
using Passed = std::bitset<max_steps + 1>;

// The file specification from its first "**" component on.
struct TreePattern {
  std::array<std::string_view, max_steps> steps{};
  std::size_t count = 0;
  std::string_view names;  // the name pattern after the last "/"
  bool reachable = true;   // false: more named folders than the walk goes down
};

TreePattern take_apart(std::string_view file_specification,
                       std::size_t marker) {
  const std::string_view folders = path_prefix(file_specification);
  TreePattern pattern;
  pattern.names = file_specification.substr(folders.size());
  std::size_t named = 0;
  const auto add_step = [&](std::string_view step) {
    if (step == any_depth) {
      if (pattern.count == 0 || pattern.steps[pattern.count - 1] != any_depth) {
        pattern.steps[pattern.count++] = step;
      }
    } else if (++named > max_tree_depth) {
      pattern.reachable = false;
    } else {
      pattern.steps[pattern.count++] = step;
    }
    return pattern.reachable;
  };
  std::size_t begin = marker;
  while (begin < folders.size()) {
    const std::size_t end = folders.find('/', begin);
    const std::string_view step = folders.substr(begin, end - begin);
    begin = end + 1;
    // "a//b" and "a/./b" name the folder a/b.
    if (step.empty() || step == ".") continue;
    if (!add_step(step)) return pattern;
  }
  // "a/**" is every file at any depth below a, as "a/**/*" is.
  if (pattern.names == any_depth) {
    add_step(any_depth);
    pattern.names = "*";
  }
  return pattern;
}

class TreeWalk {
 public:
  TreeWalk(std::string_view start, const TreePattern& pattern,
           DirectoryLister& directory, FoundFiles& found, Listing& listing)
      : start_(start),
        pattern_(pattern),
        directory_(directory),
        found_(found),
        listing_(listing),
        path_(start) {
    path_.reserve(4096);
    file_name_.reserve(4096);
    message_.reserve(4096);
    kept_.reserve(kept_folder_bytes);
  }

  // Walks the tree from the starting folder; true when a file was found.
  bool walk() {
    if (!pattern_.reachable) return false;
    if (!directory_.open(path_.empty() ? "." : path_.c_str())) return false;
    Passed passed;
    passed.set(0);
    visit(0, with_empty_runs(passed));
    directory_.close();
    return any_;
  }

 private:
  // Walks the open folder, `depth` levels below the start. A folder whose
  // files are taken is listed once: the names of its subfolders are kept
  // on the way, while they fit in what is left of kept_, else it is listed
  // again for them.
  void visit(std::size_t depth, const Passed& passed) {
    listing_.check_interrupt();
    if (passed[pattern_.count]) {
      const std::size_t first = kept_.size();
      const bool all_kept = take_files(passed);
      if (broke_off(depth)) {
        kept_.resize(first);
        return;
      }
      if (all_kept) {
        walk_kept(depth, passed, first);
        return;
      }
      kept_.resize(first);
      directory_.rewind();
    }
    while (const char* name = directory_.next()) {
      if (!directory_.is_folder(name)) continue;
      const Passed below = step_into(passed, name);
      if (below.none()) continue;
      enter(depth + 1, name, below);
    }
    broke_off(depth);
  }

  // Walks the subfolders whose names take_files kept from `first` on, in
  // the order listed, and forgets them.
  void walk_kept(std::size_t depth, const Passed& passed, std::size_t first) {
    const std::size_t end = kept_.size();
    for (std::size_t at = first; at < end;) {
      // The folders below keep their names behind `end` and drop them
      // again: what is kept here stays in place.
      const std::string_view name(kept_.data() + at);
      at += name.size() + 1;
      enter(depth + 1, name, step_into(passed, name));
    }
    kept_.resize(first);
  }

  // True when the listing of the open folder ended in a failure; tells of it
  // for a folder below the start (the start itself fails in silence, as a
  // folder without "**" does).
  bool broke_off(std::size_t depth) {
    const int error = directory_.error();
    if (error == 0) return false;
    if (depth > 0) {
      report(open_folder(), std::strerror(error));
    }
    return true;
  }

  // Hands on the matching regular files of the open folder, to be opened in
  // it: a whole path of any length is searched. Keeps the names of the
  // subfolders the walk goes down into, each closed by a NUL; returns false
  // when one did not fit.
  bool take_files(const Passed& passed) {
    const int folder = directory_.folder();
    bool all_kept = true;
    while (const char* name = directory_.next()) {
      if (directory_.is_folder(name)) {
        if (all_kept && step_into(passed, name).any()) all_kept = keep(name);
        continue;
      }
      if (!name_matches(pattern_.names, name)) continue;
      if (!directory_.is_searchable_file(name)) continue;
      file_name_.assign(path_, start_.size());
      const std::size_t entry = file_name_.size();
      file_name_.append(name);
      any_ = true;
      found_.take({start_, file_name_, folder,
                   std::string_view(file_name_).substr(entry)});
    }
    found_.end_of_folder();
    return all_kept;
  }

  // Keeps one subfolder's name when it fits in the room set up at the start.
  bool keep(std::string_view name) {
    if (kept_.size() + name.size() + 1 > kept_folder_bytes) return false;
    kept_.append(name);
    kept_.push_back('\0');
    return true;
  }

  // Opens the subfolder `name` of the open folder and walks it.
  void enter(std::size_t depth, std::string_view name, const Passed& passed) {
    const std::size_t length = path_.size();
    path_.append(name);
    if (depth > max_tree_depth) {
      report(path_, too_deep);
    } else if (!directory_.open_inner(path_.c_str() + length, path_.c_str())) {
      report(path_, std::strerror(directory_.error()));
    } else {
      path_.push_back('/');
      visit(depth, passed);
      directory_.close();
    }
    path_.resize(length);
  }

  // The steps passed once the walk goes down into the folder `name`.
  Passed step_into(const Passed& passed, std::string_view name) const {
    Passed below;
    for (std::size_t k = 0; k < pattern_.count; ++k) {
      if (!passed[k]) continue;
      if (pattern_.steps[k] == any_depth) {
        below.set(k);
      } else if (name_matches(pattern_.steps[k], name)) {
        below.set(k + 1);
      }
    }
    return with_empty_runs(below);
  }

  // Adds what a "**" standing for no folder at all passes.
  Passed with_empty_runs(Passed passed) const {
    for (std::size_t k = 0; k < pattern_.count; ++k) {
      if (passed[k] && pattern_.steps[k] == any_depth) passed.set(k + 1);
    }
    return passed;
  }

  // The open folder's path as messages name it: without its closing "/".
  std::string_view open_folder() const {
    std::string_view folder = path_;
    if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder.empty() ? std::string_view(".") : folder;
  }

  // Tells of a folder that is passed over, and why.
  void report(std::string_view folder, std::string_view reason) {
    message_.assign(cannot_read);
    message_.append(folder);
    message_.append(" (");
    message_.append(reason);
    message_.push_back(')');
    listing_.note(message_);
  }

  std::string_view start_;
  const TreePattern& pattern_;
  DirectoryLister& directory_;
  FoundFiles& found_;
  Listing& listing_;
  std::string path_;  // the folder being walked, as opened, then "/"
  std::string file_name_;
  std::string message_;
  // The kept subfolder names of the folders being walked, the outer ones'
  // first; never more than kept_folder_bytes, so never moved.
  std::string kept_;
  bool any_ = false;
};

}  // namespace

std::size_t tree_marker(std::string_view file_specification) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = file_specification.find('/', begin);
    if (file_specification.substr(begin, end - begin) == any_depth) {
      return begin;
    }
    if (end == std::string_view::npos) return std::string_view::npos;
    begin = end + 1;
  }
}

bool walk_tree(std::string_view file_specification, std::size_t marker,
               DirectoryLister& directory, FoundFiles& found,
               Listing& listing) {
  const TreePattern pattern = take_apart(file_specification, marker);
  TreeWalk walk(file_specification.substr(0, marker), pattern, directory, found,
                listing);
  return walk.walk();
}

}  // namespace kws
