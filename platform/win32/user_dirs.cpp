/*
 * Finds the user's folders: the documents folder, and a program folder under the local application
 * data folder that serves as both the state and the config folder. Each path returned ends with a
 * backslash, so a file name can be appended to it. Empty means the folder could not be found or
 * made.
 */
#include "platform/user_dirs.h"

#include <shlobj.h>
#include <windows.h>

#include <string>

#include "platform/win32/utf.h"

namespace platform {

namespace {

// %LOCALAPPDATA%\krt-n56\, created when missing and create is set.
std::string LocalAppDataDir(bool create) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)))
    return {};
  std::wstring dir = std::wstring(path) + L"\\krt-n56";
  CoTaskMemFree(path);
  // A folder that already exists counts as success; with create unset, the path is returned
  // whether or not the folder exists.
  if (create && !CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return {};
  return win32::Utf8(dir) + "\\";
}

}  // namespace

bool DirWritable(const std::string& dir) {
  const std::wstring probe =
      win32::Wide(dir + ".krt-n56-probe-" + std::to_string(GetCurrentProcessId()));
  // CREATE_NEW never replaces an existing file, and delete-on-close removes the probe at
  // CloseHandle; the process id keeps probes from two processes apart.
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string DocumentsDir() {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) return {};
  const std::wstring dir = path;
  CoTaskMemFree(path);
  return win32::Utf8(dir) + "\\";
}

std::string UserStateDir() {
  return LocalAppDataDir(true);
}

std::string UserConfigDir(bool create) {
  return LocalAppDataDir(create);
}

}  // namespace platform
