/*
 * Provides monotonic clocks and poll helpers that keep one deadline across EINTR retries. WaitFd
 * recomputes the time left from an absolute nanosecond deadline, and PollFor recomputes it from a
 * millisecond one.
 */
#include "platform/posix/poll_wait.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/fd.h"

namespace platform::posix {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

Wake WaitFd(int fd, short events, NativeHandle stop, int64_t deadline_ns, short& revents) {
  pollfd fds[2] = {{fd, events, 0}, {Fd(stop), POLLIN, 0}};
  const nfds_t count = stop != kInvalidHandle ? 2 : 1;
  for (;;) {
    const int64_t left = deadline_ns - NowNs();
    timespec ts{};
    // A deadline already past leaves ts at zero, so ppoll checks readiness once and returns.
    if (left > 0)
      ts = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    const int rc = ppoll(fds, count, deadline_ns < 0 ? nullptr : &ts, nullptr);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return Wake::kFailed;
    if (count == 2 && (fds[1].revents & POLLIN)) return Wake::kStop;
    // Any other event on the stop descriptor, POLLNVAL or POLLERR, means it can no longer signal
    // and is reported as a failure.
    if (count == 2 && fds[1].revents != 0) {
      errno = EBADF;
      return Wake::kFailed;
    }
    if (rc == 0) return Wake::kTimeout;
    if (fds[0].revents & POLLNVAL) {
      errno = EBADF;
      return Wake::kFailed;
    }
    revents = fds[0].revents;
    return Wake::kReady;
  }
}

int PollFor(pollfd* fds, nfds_t count, int timeout_ms) {
  // Example: a 500 ms timeout at 1000 ms gives a deadline of 1500. Woken by a signal at 1200, the
  // next poll waits 300.
  const int64_t deadline = timeout_ms < 0 ? 0 : NowMs() + timeout_ms;
  for (;;) {
    const int left =
        timeout_ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    const int rc = poll(fds, count, left);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace platform::posix
