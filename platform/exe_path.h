#pragma once
// Where the running executable lives: the log, the settings and "fatal.log" go beside it.

#include <string>

namespace platform {

// Full path of the running executable.
std::string ExecutablePath();
// The directory of the executable, with its trailing separator.
std::string ExecutableDir();
// path with its extension (after the last dot of the file part) replaced by ext
// ("" removes it); appended when the file part has none.
std::string ChangeExtension(const std::string& path, const std::string& ext);
// The file part of path.
std::string FileNameOf(const std::string& path);
// The characters that end a folder's name in a path: "/", or on Windows either slash.
const char* PathSeparators();

}  // namespace platform
