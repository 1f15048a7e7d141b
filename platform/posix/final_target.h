#pragma once
// Where a chain of symbolic links ends.

#include <string>

namespace platform::posix {

// The file a chain of links ends at; path itself when it is no link. A link
// to a file that does not exist yet ends at that name.
std::string FinalTarget(std::string path);

}  // namespace platform::posix
