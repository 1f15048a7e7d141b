/*
 * Gets the host name, the effective user's name and kernel random bytes. The user comes from the
 * password database, else from $USER, and getrandom is repeated until the buffer is full.
 */
#include "platform/identity.h"

#include <errno.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

std::string HostName() {
  char name[256] = {};
  // The array starts zeroed and one byte is held back, so a truncated name still ends in a
  // terminator.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  // A user the system's database does not know (a container): what the login said.
  const char* name = std::getenv("USER");
  return name ? name : std::string();
}

bool RandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform
