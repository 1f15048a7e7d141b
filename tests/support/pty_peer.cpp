/*
 * Runs the scripted far end of a pseudo-terminal on a thread of its own. The constructor opens the
 * master side in raw mode and starts Serve. Serve gathers bytes into one request until kGapMs of
 * silence, records it under lock_ for Requests, plays the script's reply parts with their pauses,
 * and counts it in answered_. An eventfd wakes Serve out of any poll, so HangUp and the destructor
 * can join the thread before the master is closed.
 */
#include "tests/support/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// A request is complete after this much silence (far below the link's 200 ms).
constexpr int kGapMs = 5;

}  // namespace

PtyPeer::PtyPeer(Script script) : script_(std::move(script)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slave_path_ = ptsname(master_);
  termios t{};
  tcgetattr(master_, &t);
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  wake_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { Serve(); });
}

PtyPeer::~PtyPeer() {
  HangUp();
  close(wake_);
}

void PtyPeer::HangUp() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
  }
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::vector<Bytes> PtyPeer::Requests() {
  std::lock_guard guard(lock_);
  return requests_;
}

void PtyPeer::Serve() {
  const int fd = master_;
  Bytes request;
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {fd, POLLIN, 0}};
    // With nothing gathered yet it waits without limit; once a request has begun, 5 ms of quiet
    // ends it and poll returns 0.
    const int rc = poll(fds, 2, request.empty() ? -1 : kGapMs);
    if (rc < 0 || (fds[0].revents & POLLIN)) break;
    if (rc == 0) {
      {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
      }
      for (const ReplyPart& part : script_(request)) {
        // Polling only the wake descriptor doubles as the pause before each part, so HangUp cuts a
        // long delay short.
        if (poll(fds, 1, part.delay_ms) != 0) break;  // woken: stop at once
        (void)!write(fd, part.bytes.data(), part.bytes.size());
      }
      ++answered_;
      request.clear();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      uint8_t buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) request.insert(request.end(), buffer, buffer + n);
      continue;
    }
    // The slave is not open (POLLHUP): look again shortly.
    poll(fds, 1, 2);
  }
}
