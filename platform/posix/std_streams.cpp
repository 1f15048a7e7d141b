#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

void ReserveStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, so fd itself, the lower ones being open.
    // Opened for reading only: a write to it fails with EBADF, as on a closed stream.
    if (open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) return;
  }
}

// The C library's stderr is a variable that may be set (glibc says so): the
// stream changes, descriptor 2 stays, and so does whatever writes to it directly.
TQuietStderr::TQuietStderr() {
  FILE* quiet = std::fopen("/dev/null", "we");
  if (!quiet) return;
  std::fflush(stderr);
  saved_ = reinterpret_cast<intptr_t>(stderr);
  quiet_ = quiet;
  stderr = quiet;
}

TQuietStderr::~TQuietStderr() {
  if (!quiet_) return;
  stderr = reinterpret_cast<FILE*>(saved_);
  std::fclose(static_cast<FILE*>(quiet_));
}

}  // namespace platform
