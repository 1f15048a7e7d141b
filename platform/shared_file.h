#pragma once
// A file that several writers (threads or processes) append to: opened only
// when it is a regular file, locked while it is written or replaced, known by
// its identity so a writer notices that it was replaced, and cut back after a
// write that landed only in part.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// Opens path for appending, creating it when missing; never waits for a
// reader, a device or a line. Anything but a regular file (a FIFO, a device, a
// directory) is refused: invalid handle with not_regular true. Other failures:
// invalid handle, not_regular false, LastError() set.
FileHandle OpenRegularForAppend(const std::string& path, bool& not_regular);

// Like WriteAll; written tells how many bytes landed, also when it fails.
bool WriteAllCounted(NativeHandle file, std::span<const std::string_view> pieces,
                     uint64_t& written);

// Cuts the file back to size bytes.
bool TruncateFile(NativeHandle file, int64_t size);

// True when path names the very file that file has open (same volume, same
// file); false when it names another file or nothing.
bool IsFileAtPath(NativeHandle file, const std::string& path);

// Deletes the file at path, which file has open, and closes file. Where the
// system allows, the name goes before the handle, so a lock held on the file
// lasts until nobody can reach the file by its name.
bool RemoveOpenFile(const std::string& path, FileHandle& file);

// Advisory lock on an open file, honoured by every writer that takes it; it
// never waits and goes with the handle when it is closed. Writers of one file
// take it shared, the one who replaces the file takes it exclusive.
enum class LockKind { kShared, kExclusive };
bool TryLockFile(NativeHandle file, LockKind kind);
void UnlockFile(NativeHandle file);

}  // namespace platform
