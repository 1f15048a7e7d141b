/*
 * Sends SIGINT and SIGTERM to one handler function kept in an atomic pointer, which the
 * signal-side dispatcher reads on each signal.
 */
#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<void (*)()> g_handler{nullptr};

void Dispatch(int) {
  if (auto* handler = g_handler.load()) handler();
}

}  // namespace

bool OnInterrupt(void (*handler)()) {
  // Stored before the handlers are installed, so a signal arriving in between already finds the
  // new handler.
  g_handler.store(handler);
  struct sigaction action {};
  action.sa_handler = Dispatch;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace platform
