/*
 * Finds the running program's path by reading the /proc/self/exe link, doubling the buffer until
 * the result fits with room to spare, and names slash as the path separator.
 */
#include "platform/exe_path.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

const char* PathSeparators() {
  return "/";
}

}  // namespace platform
