#include "platform/posix/poll_wait.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace platform::posix {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int PollFor(pollfd* fds, nfds_t count, int timeout_ms) {
  const int64_t deadline = timeout_ms < 0 ? 0 : NowMs() + timeout_ms;
  for (;;) {
    const int left =
        timeout_ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    const int rc = poll(fds, count, left);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace platform::posix
