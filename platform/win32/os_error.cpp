/*
 * Exposes the calling thread's last Win32 error as an int, and turns an error code into the
 * system's message text in UTF-8.
 */
#include "platform/os_error.h"

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

int LastError() {
  return static_cast<int>(GetLastError());
}

void SetLastError(int code) {
  ::SetLastError(static_cast<DWORD>(code));
}

std::string ErrorText(int code) {
  wchar_t* buffer = nullptr;
  // Language 0: the user's language, as the system's message table has it.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With ALLOCATE_BUFFER the system allocates the text, and n counts its characters without the
  // null. A code with no message gives 0 and an empty result.
  if (n == 0 || !buffer) return {};
  std::wstring_view text(buffer, n);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  std::string utf8 = win32::Utf8(text);
  // Freed with LocalFree, the allocator that FormatMessageW uses, only after the text has been
  // converted.
  LocalFree(buffer);
  return utf8;
}

}  // namespace platform
