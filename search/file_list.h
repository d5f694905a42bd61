// The file list: splits the file specification into path_prefix and a name
// pattern, and hands every matching regular file to the scanner in the
// directory's own order.
#pragma once

#include <string_view>

#include "io.h"

namespace kws {

class Listing;
class Scanner;

// The file specification up to and including its last "/", or empty.
std::string_view path_prefix(std::string_view file_specification);

// Whether `name` matches `pattern`: "?" is one byte, "*" any run of bytes,
// A-Z and a-z are the same letter, and the whole pattern "*.*" matches every
// name.
bool name_matches(std::string_view pattern, std::string_view name);

// Searches every regular file in the directory of the file specification whose
// name matches, or in the tree when its folder part holds "**" (see
// tree_walk.h); writes "No matching files." when there is none.
void search_file_list(std::string_view file_specification,
                      DirectoryLister& directory, Scanner& scanner,
                      Listing& listing);

}  // namespace kws
