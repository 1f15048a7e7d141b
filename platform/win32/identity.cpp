/*
 * Asks the system for the computer's name and the user's name as UTF-8, each empty on failure. It
 * also fills a buffer with bytes from the system's preferred random generator.
 */
#include "platform/identity.h"

#include "platform/os_error.h"
#include "platform/win32/utf.h"
#include "platform/win32/win.h"
// After <windows.h>, whose types it takes.
#include <bcrypt.h>

namespace platform {

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  // On success, size holds the characters copied without the null, which is the name's length.
  return win32::Utf8(std::wstring_view(name, size));
}

std::string UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return win32::Utf8(std::wstring_view(name, size - 1));  // size counts the final null
}

bool RandomBytes(void* out, size_t size) {
  const NTSTATUS status = BCryptGenRandom(
      nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // An NTSTATUS of zero or above is success. A failure is reported as ERROR_GEN_FAILURE, since an
  // NTSTATUS is no Win32 error code.
  if (status >= 0) return true;
  SetLastError(static_cast<int>(ERROR_GEN_FAILURE));
  return false;
}

}  // namespace platform
