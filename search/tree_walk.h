// The walk of a folder tree: a file specification with a component that is
// exactly "**" reaches the files of the folder before it and of every folder
// below it, depth first, in each folder's own order. A last component "**"
// stands for "**/*", every file at any depth.
#pragma once

#include <cstddef>
#include <string_view>

#include "found_file.h"
#include "io.h"

namespace kws {

class Listing;

// The bytes of subfolder names that a walk keeps while it takes the files
// of the folders it is in, so as to list each folder once; a folder whose
// names do not fit in what is left is listed a second time for them.
inline constexpr std::size_t kept_folder_bytes = 65536;

// Where the first component "**" of the file specification begins, or npos
// when it holds none: then it names the files of one folder.
std::size_t tree_marker(std::string_view file_specification);

// Walks the tree of the file specification whose first "**" component
// begins at `marker`, handing every matching regular file on. Folders below
// the start that cannot be read are passed over with a line on standard
// error. Returns whether any file was found.
bool walk_tree(std::string_view file_specification, std::size_t marker,
               DirectoryLister& directory, FoundFiles& found, Listing& listing);

}  // namespace kws
