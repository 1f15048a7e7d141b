/*
 * Implements moving and releasing file handles, and two helpers that append a text to a file or
 * read a whole file.
 */
#include "platform/file.h"

namespace platform {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    // Closes what this held before taking the other handle, which Release leaves invalid.
    handle_ = other.Release();
  }
  return *this;
}

NativeHandle FileHandle::Release() {
  const NativeHandle handle = handle_;
  handle_ = kInvalidHandle;
  return handle;
}

bool AppendToFile(const std::string& path, std::string_view text) {
  FileHandle f = OpenForAppend(path);
  if (!f.Valid()) return false;
  const std::string_view piece[] = {text};
  return WriteAll(f.Get(), piece);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  FileHandle f = OpenForReading(path);
  if (!f.Valid()) return false;
  char buf[65536];
  for (;;) {
    const int64_t n = ReadSome(f.Get(), buf, sizeof buf);
    if (n < 0) {
      // On a read error nothing partial is returned: out is left empty.
      out.clear();
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace platform
