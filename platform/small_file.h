#pragma once
// Small whole files that a person edits, such as the settings file: read with
// a cap on their size, and replaced without harm to what the file is.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

enum class ReadResult {
  kRead,
  kFailed,      // LastError() tells why (a missing file among others)
  kNotRegular,  // a FIFO, a device or a directory: never read, never waited on
  kTooBig,      // more than max_size bytes: not read
};

// Reads the whole file into out, holding at most max_size + 1 bytes in memory
// whatever the file is; out is empty unless the result is kRead.
ReadResult ReadSmallFile(const std::string& path, size_t max_size, std::string& out);

// Opens a file to be read piece by piece (ReadSome), whatever its size, after
// the checks ReadSmallFile makes: result kRead with a valid handle, else
// kFailed or kNotRegular and no handle.
FileHandle OpenRegularForReading(const std::string& path, ReadResult& result);

// Makes content the file at path. A link is followed, and its target is
// replaced, so the link stays one; in a folder others may write
// (FolderOpenToOthers) the link itself is replaced instead. The new content goes to a fresh file
// beside the target first and then takes its place in one step, keeping the target's permissions
// and, where the system lets it, its owner. False with LastError() set; then the file is as it was.
bool ReplaceSmallFile(const std::string& path, std::string_view content);

}  // namespace platform
