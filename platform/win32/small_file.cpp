/*
 * Opens an existing disk file for reading, and replaces a small file whole through a temporary
 * file placed beside its final target. The temporary is written and synced before it is swapped
 * in, so the target holds either its old content or the new content, never a mix. Every failure
 * leaves the error of the step that failed as the last error.
 */
#include "platform/small_file.h"

#include "platform/file.h"
#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

using win32::Wide;

FileHandle OpenRegularForReading(const std::string& path, ReadResult& result) {
  // Set before anything else, so an open that fails returns with kFailed; only a disk file reaches
  // kRead.
  result = ReadResult::kFailed;
  FileHandle f(win32::FromHandle(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!f.Valid()) return {};
  // NUL, CON, COM1 and pipes are no file to read.
  if (GetFileType(win32::AsHandle(f.Get())) != FILE_TYPE_DISK) {
    result = ReadResult::kNotRegular;
    return {};
  }
  result = ReadResult::kRead;
  return f;
}

bool ReplaceSmallFile(const std::string& path, std::string_view content) {
  // The final target of a symbolic link, so the link stays one.
  std::wstring target = Wide(path);
  // Asks for no access: it only learns whether the path exists and where it leads, with every
  // sharing flag set so that other openers do not refuse it.
  const HANDLE probe =
      CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool exists = probe != INVALID_HANDLE_VALUE;
  if (exists) {
    wchar_t final_path[32768];
    const DWORD n = GetFinalPathNameByHandleW(probe, final_path, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(probe);
    // A failed lookup, or a name that does not fit (n at or above 32768), keeps the path as it was
    // given.
    if (n > 0 && n < 32768) target.assign(final_path, n);
  }
  // The process id keeps two processes that replace the same file from sharing one temporary; for
  // example, id 4312 gives "<target>.4312.tmp".
  const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  {
    const HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    FileHandle f(win32::FromHandle(out));
    const std::string_view piece[] = {content};
    // The error of the failed write or sync is saved across the close and the delete, so the
    // caller sees that error rather than theirs.
    if (!WriteAll(f.Get(), piece) || !SyncData(f.Get())) {
      const DWORD saved = GetLastError();
      f.Close();
      DeleteFileW(temp.c_str());
      ::SetLastError(saved);
      return false;
    }
  }
  // ReplaceFileW keeps the target's attributes, owner and access list.
  const bool replaced =
      exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0
             : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  // An existing target is swapped with ReplaceFileW and a new one is made by a move; if either
  // fails, the temporary is removed and the swap's own error is put back.
  if (!replaced) {
    const DWORD saved = GetLastError();
    DeleteFileW(temp.c_str());
    ::SetLastError(saved);
  }
  return replaced;
}

}  // namespace platform
