/*
 * Builds events on a non-blocking eventfd paired with an atomic flag. Set writes the descriptor
 * once until Reset drains it, and the waits poll the descriptors, consuming an auto-reset event
 * only when it is the one reported. Set uses only an atomic exchange and write, keeping errno
 * intact, so it can run inside a signal handler.
 */
#include "platform/event.h"

#include "platform/posix/fd.h"
#include "platform/posix/poll_wait.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

using posix::Fd;
using posix::PollFor;

Event::Event(Mode mode) : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), mode_(mode) {}

Event::~Event() {
  if (Valid()) close(Fd(handle_));
}

void Event::Set() {
  // Only the first Set after a Reset writes, so the eventfd counter holds at most one pending
  // wake-up.
  if (signalled_.exchange(true)) return;
  const int saved = errno;  // Set() runs in signal handlers too
  const uint64_t one = 1;
  ssize_t rc;
  do {
    rc = write(Fd(handle_), &one, sizeof one);
  } while (rc < 0 && errno == EINTR);
  errno = saved;
}

void Event::Reset() {
  // Drain the descriptor before clearing the flag: a Set() in between then
  // either finds the flag still set (its line is served by the current wake-up)
  // or writes the descriptor again.
  uint64_t value;
  ssize_t rc;
  do {
    // The descriptor is non-blocking: with nothing written, read fails with EAGAIN and the flag is
    // cleared all the same.
    rc = read(Fd(handle_), &value, sizeof value);
  } while (rc < 0 && errno == EINTR);
  signalled_.store(false);
}

void Event::Consume() {
  if (mode_ == Mode::kAutoReset) Reset();
}

WaitResult WaitAny(std::initializer_list<Event*> events, int timeout_ms) {
  std::vector<pollfd> fds;
  fds.reserve(events.size());
  for (Event* e : events) fds.push_back({Fd(e->Handle()), POLLIN, 0});
  int rc = PollFor(fds.data(), fds.size(), timeout_ms);
  if (rc < 0) return kWaitFailed;
  if (rc == 0) return kWaitTimeout;
  // The lowest ready index wins. Other events that are also set are left signalled for the next
  // wait.
  int index = 0;
  for (Event* e : events) {
    const short re = fds[index].revents;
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

WaitResult WaitHandle(NativeHandle handle, int timeout_ms) {
  if (handle < 0) {
    errno = EBADF;
    return kWaitFailed;
  }
  pollfd fd{Fd(handle), POLLIN, 0};
  int rc = PollFor(&fd, 1, timeout_ms);
  if (rc < 0) return kWaitFailed;
  if (rc == 0) return kWaitTimeout;
  if (fd.revents & POLLNVAL) {
    errno = EBADF;
    return kWaitFailed;
  }
  // A descriptor reported for POLLERR or POLLHUP without POLLIN counts as a failure, not a
  // wake-up.
  return (fd.revents & POLLIN) ? 0 : kWaitFailed;
}

WaitResult WaitHandles(std::initializer_list<NativeHandle> handles, int timeout_ms) {
  std::vector<pollfd> fds;
  fds.reserve(handles.size());
  // poll() passes over negative descriptors, the invalid handle among them.
  for (NativeHandle h : handles) fds.push_back({Fd(h), POLLIN, 0});
  const int rc = PollFor(fds.data(), fds.size(), timeout_ms);
  if (rc < 0) return kWaitFailed;
  if (rc == 0) return kWaitTimeout;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents & POLLNVAL) {
      errno = EBADF;
      return kWaitFailed;
    }
    if (fds[i].revents & POLLIN) return static_cast<WaitResult>(i);
  }
  return kWaitFailed;
}

void SleepMs(int ms) {
  if (ms <= 0) {
    // Zero or a negative time just gives up the processor once.
    sched_yield();
    return;
  }
  // 250 ms becomes {0, 250000000}. nanosleep writes the time left back into ts, so an interrupted
  // sleep resumes with only the remainder.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
