#include "platform/shared_file.h"

#include <string>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

namespace {

using win32::AsHandle;
using win32::Wide;

bool Identity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(file, &info) != 0;
}

// One byte far beyond any data the log will hold: a lock there stops nobody's
// reads or writes, it only meets the locks of the other writers.
OVERLAPPED LockRange() {
  OVERLAPPED range{};
  range.Offset = 0xFFFFFFFF;
  range.OffsetHigh = 0x7FFFFFFF;
  return range;
}

}  // namespace

bool FolderOpenToOthers(const std::string&) {
  return false;
}

FileHandle OpenRegularForAppend(const std::string& path, OpenRefusal& refusal, bool by_record) {
  refusal = OpenRefusal::kNone;
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    refusal = OpenRefusal::kNotRegular;
    return {};
  }
  // Others may read the log while it is written, but neither write nor delete
  // it; a file written record by record is shared with its other writers.
  const DWORD access = GENERIC_WRITE | (by_record ? GENERIC_READ : 0);
  const DWORD share = FILE_SHARE_READ | (by_record ? FILE_SHARE_WRITE : 0);
  FileHandle file(win32::FromHandle(CreateFileW(wide.c_str(), access, share, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file.Valid()) return {};
  // A pipe, a serial port or a console ("NUL", "COM1", "\\.\pipe\...") is no log.
  if (GetFileType(AsHandle(file.Get())) != FILE_TYPE_DISK) {
    refusal = OpenRefusal::kNotRegular;
    return {};
  }
  LARGE_INTEGER zero{};
  SetFilePointerEx(AsHandle(file.Get()), zero, nullptr, FILE_END);
  return file;
}

FileHandle CreateNewFileLike(const std::string& path, const std::string&) {
  // A new file takes the permissions its folder hands down, as the log did.
  return FileHandle(win32::FromHandle(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr)));
}

bool ReadAt(NativeHandle file, void* data, size_t size, int64_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!ReadFile(AsHandle(file), p, chunk, &done, &at) || done == 0) return false;
    p += done;
    size -= done;
    offset += done;
  }
  return true;
}

bool WriteAllCounted(NativeHandle file, std::span<const std::string_view> pieces,
                     uint64_t& written) {
  written = 0;
  std::string joined;
  for (const std::string_view piece : pieces) joined += piece;
  const char* data = joined.data();
  size_t left = joined.size();
  while (left > 0) {
    // Every write lands at the end of the file, whoever wrote last.
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(AsHandle(file), data, chunk, &done, &at_end)) return false;
    if (done == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    written += done;
    data += done;
    left -= done;
  }
  return true;
}

bool TruncateFile(NativeHandle file, int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  return SetFileInformationByHandle(AsHandle(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool IsFileAtPath(NativeHandle file, const std::string& path) {
  // No access asked: this open meets no sharing rule of the writers.
  const HANDLE named =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open_file{}, at_path{};
  const bool same = Identity(AsHandle(file), open_file) && Identity(named, at_path) &&
                    open_file.dwVolumeSerialNumber == at_path.dwVolumeSerialNumber &&
                    open_file.nFileIndexHigh == at_path.nFileIndexHigh &&
                    open_file.nFileIndexLow == at_path.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool RemoveOpenFile(const std::string& path, FileHandle& file) {
  // The log is opened without delete sharing: it must be closed before it can go.
  file.Close();
  return DeleteFileW(Wide(path).c_str()) != 0;
}

bool TryLockFile(NativeHandle file, LockKind kind) {
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  OVERLAPPED range = LockRange();
  return LockFileEx(AsHandle(file), flags, 0, 1, 0, &range) != 0;
}

void UnlockFile(NativeHandle file) {
  const DWORD saved = GetLastError();
  OVERLAPPED range = LockRange();
  UnlockFileEx(AsHandle(file), 0, 1, 0, &range);
  ::SetLastError(saved);
}

}  // namespace platform
