#include "platform/exe_path.h"

#include <vector>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

namespace {

// Windows takes either separator.
constexpr const char* kSeparators = "\\/";

}  // namespace

std::string ExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return win32::Utf8(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::string ExecutableDir() {
  std::string path = ExecutablePath();
  return path.substr(0, path.find_last_of(kSeparators) + 1);
}

std::string ChangeExtension(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of(kSeparators);
  const size_t dot = path.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ext ? path.substr(0, dot) : path) + ext;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
