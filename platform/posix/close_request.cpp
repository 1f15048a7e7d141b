#include "platform/close_request.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace platform {

namespace {

// A hang-up (the terminal or the ssh session went away) asks the same as Ctrl+C.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The installed instance's event and callback, as the handler sees them.
std::atomic<Event*> g_event{nullptr};
std::atomic<void (*)()> g_on_close{nullptr};

void OnSignal(int) {
  const int saved = errno;
  if (Event* event = g_event.load()) event->Set();
  if (auto* on_close = g_on_close.load()) on_close();
  errno = saved;
}

void RestoreDefaults() {
  for (int sig : kSignals) std::signal(sig, SIG_DFL);
}

}  // namespace

CloseRequest::CloseRequest(void (*on_close)()) {
  // EPIPE from the write instead: the caller ends in its own time. Never
  // restored, so no late write (a flush at exit) is killed either.
  std::signal(SIGPIPE, SIG_IGN);
  if (!requested_.Valid()) return;
  g_event.store(&requested_);
  g_on_close.store(on_close);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted calls go on; the waits that must end watch the event instead.
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) {
    if (sigaction(sig, &action, nullptr) != 0) {
      const int saved = errno;
      RestoreDefaults();
      g_event.store(nullptr);
      g_on_close.store(nullptr);
      errno = saved;
      return;
    }
  }
  installed_ = true;
}

CloseRequest::~CloseRequest() {
  if (!installed_) return;
  RestoreDefaults();
  g_event.store(nullptr);
  g_on_close.store(nullptr);
}

}  // namespace platform
