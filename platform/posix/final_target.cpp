/*
 * Follows a chain of symbolic links by hand with readlink, joining each relative target to the
 * folder of the link that named it. It stops after 40 hops, or at the first name that is not a
 * readable link.
 */
#include "platform/posix/final_target.h"

#include <limits.h>
#include <unistd.h>

namespace platform::posix {

std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return path;
    std::string target(buf, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return path;
}

}  // namespace platform::posix
