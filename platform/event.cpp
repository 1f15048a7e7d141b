/*
 * Implements events on Linux as a nonblocking eventfd paired with an atomic flag, and waits on
 * them with poll. Set writes the descriptor once per signalled period, Reset drains it, and a wait
 * sees readiness as POLLIN; WaitAny consumes auto-reset events that win.
 */
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

Event::Event(Mode mode) : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), mode_(mode) {}

Event::~Event() {
  if (fd_ >= 0) close(fd_);
}

void Event::Set() {
  // Only the first Set after a Reset writes, so a repeated Set makes no system call.
  if (signalled_.exchange(true)) return;
  const uint64_t one = 1;
  ssize_t rc;
  do {
    rc = write(fd_, &one, sizeof one);
  } while (rc < 0 && errno == EINTR);
}

void Event::Reset() {
  // Drain the descriptor before clearing the flag: a Set() in between then
  // either finds the flag still set (its line is served by the current wake-up)
  // or writes the descriptor again.
  uint64_t value;
  ssize_t rc;
  do {
    // One read brings the eventfd counter back to zero; on an unsignalled event it fails with
    // EAGAIN, which does no harm.
    rc = read(fd_, &value, sizeof value);
  } while (rc < 0 && errno == EINTR);
  signalled_.store(false);
}

void Event::Consume() {
  if (mode_ == Mode::kAutoReset) Reset();
}

namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// poll() that survives signals, keeping the overall deadline.
int PollFor(pollfd* fds, nfds_t count, int timeout_ms) {
  // The deadline is fixed once, so a retry after EINTR waits only the time left: 500 ms
  // interrupted at 200 ms polls again for about 300.
  const int64_t deadline = timeout_ms < 0 ? 0 : NowMs() + timeout_ms;
  for (;;) {
    int left = timeout_ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    int rc = poll(fds, count, left);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace

int WaitAny(std::initializer_list<Event*> events, int timeout_ms) {
  std::vector<pollfd> fds;
  fds.reserve(events.size());
  for (Event* e : events) fds.push_back({e->Handle(), POLLIN, 0});
  int rc = PollFor(fds.data(), fds.size(), timeout_ms);
  if (rc < 0) return kWaitFailed;
  if (rc == 0) return kWaitTimeout;
  int index = 0;
  for (Event* e : events) {
    const short re = fds[index].revents;
    // A closed descriptor shows as POLLNVAL, not as a failure of poll itself.
    if (re & POLLNVAL) {
      errno = EBADF;
      return kWaitFailed;
    }
    if (re & POLLIN) {
      e->Consume();
      return index;
    }
    ++index;
  }
  return kWaitFailed;
}

int WaitHandle(EventHandle handle, int timeout_ms) {
  if (handle < 0) {
    errno = EBADF;
    return kWaitFailed;
  }
  pollfd fd{handle, POLLIN, 0};
  int rc = PollFor(&fd, 1, timeout_ms);
  if (rc < 0) return kWaitFailed;
  if (rc == 0) return kWaitTimeout;
  if (fd.revents & POLLNVAL) {
    errno = EBADF;
    return kWaitFailed;
  }
  return (fd.revents & POLLIN) ? 0 : kWaitFailed;
}

void SleepMs(int ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time remaining back into ts, so an interrupted sleep resumes for the rest
  // only.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
