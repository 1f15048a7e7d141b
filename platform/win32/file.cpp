/*
 * Wraps Win32 file handles. Share modes let readers follow a file while it is being written.
 * Buffered and positioned writes are split into chunks that one WriteFile can take. Flushes are
 * counted across the process. Listing, renaming and removal take UTF-8 paths, which are made wide
 * on each call, and CLibraryPath gives a name that the C runtime's fopen can take. Failures come
 * back as false or -1, with the reason left in the thread's last error.
 */
#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

using win32::AsHandle;
using win32::Wide;

// The last error is saved around CloseHandle so that closing after a failed call keeps that call's
// reason. The handle is marked invalid, so a second Close does nothing.
void FileHandle::Close() {
  if (Valid()) {
    const DWORD saved = GetLastError();
    CloseHandle(AsHandle(handle_));
    ::SetLastError(saved);
    handle_ = kInvalidHandle;
  }
}

namespace {

// Readers share everything, so that they can read a log while it is written.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return FileHandle(win32::FromHandle(CreateFileW(Wide(path).c_str(), access, share, nullptr,
                                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// Writes in chunks of at most 1 GiB so that each count fits a DWORD. A short write moves data on
// by what was written, and the loop sends the rest. A size of 0 writes nothing and succeeds.
bool WriteChunk(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Counts successful SyncData calls from every thread. Only the number itself is read, so relaxed
// order is used.
std::atomic<uint64_t> sync_count{0};

}  // namespace

FileHandle OpenForAppend(const std::string& path) {
  // Others may read, but neither write nor delete, while it is open.
  FileHandle f = Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  // OPEN_ALWAYS creates a missing file. The pointer moves to the end so that writes follow the
  // existing content. If the seek fails, the handle is closed and the caller gets an invalid
  // handle.
  if (f.Valid() && !SetFilePointerEx(AsHandle(f.Get()), LARGE_INTEGER{}, nullptr, FILE_END))
    f.Close();
  return f;
}

FileHandle OpenForReading(const std::string& path) {
  // Opens an existing file only, sharing read, write and delete so that a file still being written
  // can be read.
  return Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
}

FileHandle OpenForWriting(const std::string& path) {
  // CREATE_ALWAYS empties an existing file or creates a new one. Other openers may only read it.
  return Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

bool WriteAll(NativeHandle file, std::span<const std::string_view> pieces) {
  // Small pieces are gathered into one buffer and written together.
  constexpr size_t kBuffer = 64 * 1024;
  std::string buffer;
  for (const std::string_view piece : pieces) {
    // The buffer is written out before a piece that would take it past 64 KiB. For example, with
    // 60 KiB gathered, a 10 KiB piece first sends the 60 KiB and then starts a fresh buffer.
    if (buffer.size() + piece.size() > kBuffer) {
      if (!WriteChunk(AsHandle(file), buffer.data(), buffer.size())) return false;
      buffer.clear();
    }
    // A piece over 64 KiB goes straight from the caller's memory, after the buffer has been
    // emptied, so the bytes stay in order.
    if (piece.size() > kBuffer) {
      if (!WriteChunk(AsHandle(file), piece.data(), piece.size())) return false;
    } else {
      if (buffer.empty()) buffer.reserve(kBuffer);
      buffer.append(piece);
    }
  }
  // The rest is written last. When nothing is left, WriteChunk gets size 0 and returns true.
  return WriteChunk(AsHandle(file), buffer.data(), buffer.size());
}

// Writes at an absolute offset through OVERLAPPED, reading the current pointer first so that it
// can be restored afterwards.
bool WriteAt(NativeHandle file, const void* data, size_t size, int64_t offset) {
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(AsHandle(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at{};
    // The 64-bit offset is split into halves: offset 0x100000010 gives Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!WriteFile(AsHandle(file), p, chunk, &written, &at)) return false;
    p += written;
    size -= written;
    // The offset moves with each chunk, so the next chunk lands right after the bytes already
    // written.
    offset += written;
  }
  // A write at an offset moves the file pointer on Windows; put it back.
  return SetFilePointerEx(AsHandle(file), position, nullptr, FILE_BEGIN);
}

bool SyncData(NativeHandle file) {
  // Only a flush that succeeds is counted.
  if (!FlushFileBuffers(AsHandle(file))) return false;
  sync_count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

uint64_t SyncDataCount() {
  return sync_count.load(std::memory_order_relaxed);
}

int64_t FileSize(NativeHandle file) {
  LARGE_INTEGER size{};
  // -1 marks failure, since a real size is never negative.
  if (!GetFileSizeEx(AsHandle(file), &size)) return -1;
  return size.QuadPart;
}

bool FileExists(const std::string& path) {
  // Any readable attributes count, so a folder or a device name also exists here.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives a name that the C runtime can open. It is the path itself in the ANSI code page when every
// character converts; otherwise it is the 8.3 short name, which is checked the same way.
bool CLibraryPath(const std::string& path, std::string& out) {
  // fopen() of MinGW's C runtime reads its name in the ANSI code page.
  auto ansi = [&out](const std::wstring& wide) {
    BOOL lost = FALSE;
    // The call without a buffer returns the needed size, including the null. lost reports
    // characters that have no exact ANSI form, since WC_NO_BEST_FIT_CHARS refuses look-alikes.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0,
                                         nullptr, &lost);
    if (size <= 0 || lost) return false;
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, text.data(), size, nullptr,
                        &lost);
    // The size counts the null that was written, so one byte is cut: "a.txt" gives a size of 6 and
    // a text of 5.
    text.resize(static_cast<size_t>(size) - 1);
    out = std::move(text);
    return !lost;
  };
  const std::wstring wide = Wide(path);
  if (ansi(wide)) return true;
  std::wstring short_name(MAX_PATH, L'\0');
  const DWORD length =
      GetShortPathNameW(wide.c_str(), short_name.data(), static_cast<DWORD>(short_name.size()));
  if (length == 0) return false;
  // A length at or past the buffer size is the size GetShortPathNameW needs, so the short name
  // does not fit in MAX_PATH.
  if (length >= short_name.size()) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  short_name.resize(length);
  if (ansi(short_name)) return true;
  // Neither the long name nor the short one converts to the ANSI code page.
  SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

bool RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str());
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  // Flags 0: MoveFileExW fails when to already exists, and it does not copy across volumes.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0);
}

bool RenameReplace(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING overwrites a file already at to.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Appends to out, without clearing it, the names in dir that start with prefix and end with
// suffix, each marked as folder or not.
bool ListDir(const std::string& dir, const std::string& prefix, const std::string& suffix,
             std::vector<DirEntry>& out) {
  // An empty dir means the current folder. A separator is added only when missing, so "logs" and
  // "logs\" both give "logs\*".
  std::string pattern = dir.empty() ? "." : dir;
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Wide(pattern).c_str(), &found);
  // When nothing matches, the call succeeds with nothing added. Other failures, such as a missing
  // folder, return false.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string name = win32::Utf8(found.cFileName);
    // A name shorter than prefix and suffix together cannot hold both. This check also keeps the
    // suffix comparison from starting before the name does.
    if (name.size() < prefix.size() + suffix.size()) continue;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // "." and ".." come through too when the prefix and suffix let them.
    out.push_back({std::move(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// One ReadFile of at most 1 GiB. It returns 0 at end of file, -1 on failure, and otherwise the
// bytes read, which may be fewer than size.
int64_t ReadSome(NativeHandle file, void* data, size_t size) {
  DWORD n = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(AsHandle(file), data, chunk, &n, nullptr)) return -1;
  return n;
}

}  // namespace platform
