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

// Why OpenRegularForAppend gave no handle, besides an ordinary failure.
enum class OpenRefusal {
  kNone,        // opened, or failed with LastError() set
  kNotRegular,  // a FIFO, a device, a directory
  // A symbolic link in a folder that others may write: whoever placed it could
  // aim it at a file of this user. Where only the user writes, links are followed.
  kLinkInOpenFolder,
};
// The reason in words, for a failure text; empty for kNone.
const char* RefusalText(OpenRefusal refusal);

// Opens path for appending, creating it when missing; never waits for a
// reader, a device or a line. Anything but a regular file is refused: invalid
// handle with the refusal set. Other failures: invalid handle, kNone,
// LastError() set. by_record: a file that writers open for one record each
// and append to under TryLockFile (the journal): the handle may also be read
// (ReadAt), and other writers may open the file meanwhile.
FileHandle OpenRegularForAppend(const std::string& path, OpenRefusal& refusal,
                                bool by_record = false);

// True when someone besides the user (and the administrator) may create or
// replace names in the folder that holds path. Never on Windows, where a
// user's folders are the user's own and links need a privilege.
bool FolderOpenToOthers(const std::string& path);

// Creates path as a new file open for writing, never through a link, never
// over anything at that name (a dangling link included) and never waiting,
// with the permissions of the regular file at model, else a new file's usual ones.
FileHandle CreateNewFileLike(const std::string& path, const std::string& model);

// Reads exactly size bytes at offset; false at a failure or the end of the file.
bool ReadAt(NativeHandle file, void* data, size_t size, int64_t offset);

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
