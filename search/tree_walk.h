// The search of a folder tree: a file specification whose folder part holds
// a component that is exactly "**" searches the folder before it and every
// folder below it, depth first, in each folder's own order.
#pragma once

#include <cstddef>
#include <string_view>

#include "io.h"

namespace kws {

class Listing;
class Scanner;

// Where the first folder component "**" of the file specification begins,
// or npos when its folder part holds none. A "**" after the last "/" is a
// name pattern like any other.
std::size_t tree_marker(std::string_view file_specification);

// Walks the tree of the file specification whose first "**" folder component
// begins at `marker`, handing every matching regular file to the scanner.
// Folders below the start that cannot be read are passed over with a line
// on standard error. Returns whether any file was searched.
bool search_tree(std::string_view file_specification, std::size_t marker,
                 DirectoryLister& directory, Scanner& scanner,
                 Listing& listing);

}  // namespace kws
