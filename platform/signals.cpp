/*
 * Turns SIGINT and SIGTERM into an eventfd counter: the handler adds one per signal, so an event
 * loop sees the descriptor readable, and Consume takes the count off. The constructor either
 * installs both handlers or undoes all of it.
 */
#include "platform/signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace platform {

namespace {

// Read inside the handler, hence atomic; -1 means there is no descriptor to write.
std::atomic<int> signal_fd{-1};
constexpr int kSignals[] = {SIGINT, SIGTERM};

void OnSignal(int) {
  const int saved = errno;
  const int fd = signal_fd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const uint64_t one = 1;
    // Nothing useful to do in a handler when this fails.
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
  }
  // Put back so the interrupted code does not see write's errno.
  errno = saved;
}

void RestoreDefaults() {
  for (int sig : kSignals) std::signal(sig, SIG_DFL);
}

}  // namespace

CloseSignals::CloseSignals() {
  fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) return;
  signal_fd.store(fd_, std::memory_order_relaxed);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) {
    if (sigaction(sig, &action, nullptr) != 0) {
      const int saved = errno;
      RestoreDefaults();
      signal_fd.store(-1, std::memory_order_relaxed);
      close(fd_);
      fd_ = -1;
      errno = saved;
      return;
    }
  }
  installed_ = true;
}

CloseSignals::~CloseSignals() {
  if (installed_) RestoreDefaults();
  signal_fd.store(-1, std::memory_order_relaxed);
  if (fd_ >= 0) close(fd_);
}

// The read returns the summed count and resets it to zero; without pending signals the nonblocking
// read fails at once instead of waiting.
void CloseSignals::Consume() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
}

}  // namespace platform
