#pragma once
// Plain file operations for the log writer and its rotation. Each returns false
// (or -1) on failure with the OS error left in LastError().

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"

namespace platform {

// Owns one open file.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(NativeHandle handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return handle_ != kInvalidHandle; }
  NativeHandle Get() const { return handle_; }
  NativeHandle Release();
  void Close();

 private:
  NativeHandle handle_ = kInvalidHandle;
};

// Opens for appending, creating the file when missing and never truncating it.
// Others may read it while it is written.
FileHandle OpenForAppend(const std::string& path);
FileHandle OpenForReading(const std::string& path);
// Creates the file, or empties the one there.
FileHandle OpenForWriting(const std::string& path);

// Reads what is there, up to size bytes: their count, 0 at the end, -1 on failure.
int64_t ReadSome(NativeHandle file, void* data, size_t size);
// Writes every byte of every piece, in order, in as few calls as it can.
bool WriteAll(NativeHandle file, std::span<const std::string_view> pieces);
// Writes every byte at the given offset, leaving the file position alone.
bool WriteAt(NativeHandle file, const void* data, size_t size, int64_t offset);
bool SyncData(NativeHandle file);
// How many SyncData calls succeeded in this process (diagnostics and tests).
uint64_t SyncDataCount();
// -1 on failure.
int64_t FileSize(NativeHandle file);

bool FileExists(const std::string& path);
// The name of the existing file at path as the C library's fopen() takes it,
// for a library that opens files by name: path itself on POSIX; on Windows in
// the ANSI code page, in its short form where the long one has characters that
// code page lacks. False (LastError() set) when it has no such name.
bool CLibraryPath(const std::string& path, std::string& out);
bool RemoveFile(const std::string& path);
// Fails when `to` exists.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Replaces `to` atomically when it exists.
bool RenameReplace(const std::string& from, const std::string& to);

struct DirEntry {
  std::string name;
  bool is_directory = false;
};
// Entries of dir whose names start with prefix and end with suffix; false when
// dir cannot be read.
bool ListDir(const std::string& dir, const std::string& prefix, const std::string& suffix,
             std::vector<DirEntry>& out);

// Reads the whole file into out; false (LastError() set) when it cannot, a directory included.
bool ReadWholeFile(const std::string& path, std::string& out);

// Appends text to the file, creating it when missing.
bool AppendToFile(const std::string& path, std::string_view text);

}  // namespace platform
