#include "platform/desktop.h"

#include "platform/win32/utf.h"
#include "platform/win32/win.h"
// windows.h first
#include <shellapi.h>

namespace platform {

bool OpenFolder(const std::string& dir) {
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", win32::Wide(dir).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Above 32 is success; below, GetLastError holds the reason.
  return result > 32;
}

}  // namespace platform
