#include "platform/file.h"

namespace platform {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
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

}  // namespace platform
