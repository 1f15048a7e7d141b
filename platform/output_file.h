#pragma once
// The system's side of a file written where the user said (a workbook, a saved
// CSV): what is at the name is replaced only when it is a regular file, and the
// new content goes to a file created afresh beside it, never through a link and
// never waiting on a FIFO or a device. TOutputFile (app/store/output_file.h)
// puts these together; use it rather than these.

#include <string>

#include "platform/file.h"
#include "platform/shared_file.h"

namespace platform {

// The file that writing path replaces, in target, or why nothing may be written
// there. A link is followed to its end where only the user writes the folder
// (so it stays a link) and refused where others may (kLinkInOpenFolder); a
// device, a FIFO or a folder at the end is refused (kNotRegular). A name with
// nothing at it is a new file. On Windows target is path.
OpenRefusal OutputTarget(const std::string& path, std::string& target);

// True when the LastError() of a failed CreateNewFileLike (shared_file.h)
// says that something was at the name.
bool NameTaken();

// Hands file, just made at path, over to a library that opens files by name
// with the C library's fopen(): name reaches that very file, whatever is done
// to path meanwhile where the system allows (POSIX), else path in the form
// fopen() takes (Windows, where file is closed first: the library must open it
// alone). False with LastError() set when there is no such name.
bool HandOverToCLibrary(FileHandle& file, const std::string& path, std::string& name);

}  // namespace platform
