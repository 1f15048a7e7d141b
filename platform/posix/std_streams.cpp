#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void ReserveStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, so fd itself, the lower ones being open.
    // Opened for reading only: a write to it fails with EBADF, as on a closed stream.
    if (open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) return;
  }
}

}  // namespace platform
