#include "platform/output_file.h"

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

using win32::Wide;

OpenRefusal OutputTarget(const std::string& path, std::string& target) {
  target = path;
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OpenRefusal::kNone;  // a new name
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OpenRefusal::kNotRegular;
  // "NUL", "CON", "COM1" and pipes answer to a name too; opened for nothing,
  // they tell what they are without being read or written.
  const HANDLE probe =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return OpenRefusal::kNone;  // the rename will say why
  const DWORD type = GetFileType(probe);
  CloseHandle(probe);
  return type == FILE_TYPE_DISK ? OpenRefusal::kNone : OpenRefusal::kNotRegular;
}

bool NameTaken() {
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool HandOverToCLibrary(FileHandle& file, const std::string& path, std::string& name) {
  // The library's open shares nothing: ours goes first.
  file.Close();
  return CLibraryPath(path, name);
}

}  // namespace platform
