/*
 * Splits paths at the platform's separator characters.
 */
#include "platform/exe_path.h"

namespace platform {

std::string ExecutableDir() {
  std::string path = ExecutablePath();
  // With no separator, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of(PathSeparators()) + 1);
}

std::string ChangeExtension(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of(PathSeparators());
  const size_t dot = path.rfind('.');
  // A dot right after the last separator, as in "dir/.profile", begins the name rather than an
  // extension.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ext ? path.substr(0, dot) : path) + ext;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of(PathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
