/*
 * Finds the running executable's full path as UTF-8, and names the path separators that Windows
 * accepts.
 */
#include "platform/exe_path.h"

#include <vector>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

std::string ExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count below the buffer size is the whole path. A count that fills the buffer means the
    // path was cut, so the buffer doubles and the call repeats.
    if (n < buf.size()) return win32::Utf8(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

const char* PathSeparators() {
  return "\\/";  // Windows takes either
}

}  // namespace platform
