#pragma once
// The user's desktop: a folder shown in the system's file manager. Returns
// false on failure with the OS error left in LastError().

#include <string>

namespace platform {

// Opens dir in the file manager and returns without waiting for it. Linux:
// xdg-open, started without a shell (dir is one argument, whatever it holds);
// Windows: ShellExecuteW.
bool OpenFolder(const std::string& dir);

}  // namespace platform
