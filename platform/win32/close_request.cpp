#include "platform/close_request.h"

#include <atomic>

#include "platform/win32/win.h"

namespace platform {

namespace {

// The installed instance's event and callback, as the handler sees them.
std::atomic<Event*> g_event{nullptr};
std::atomic<void (*)()> g_on_close{nullptr};

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI OnConsoleEvent(DWORD type) {
  if (Event* event = g_event.load()) event->Set();
  if (auto* on_close = g_on_close.load()) on_close();
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // Closing the console, logging off, shutting down: the process ends
      // when this returns, so hold it until the program has ended in its own
      // time (the system cuts the wait short after a few seconds).
      Sleep(INFINITE);
      return TRUE;
  }
}

}  // namespace

CloseRequest::CloseRequest(void (*on_close)()) {
  if (!requested_.Valid()) return;
  g_event.store(&requested_);
  g_on_close.store(on_close);
  if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    const DWORD saved = GetLastError();
    g_event.store(nullptr);
    g_on_close.store(nullptr);
    ::SetLastError(saved);
    return;
  }
  installed_ = true;
}

CloseRequest::~CloseRequest() {
  if (!installed_) return;
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_event.store(nullptr);
  g_on_close.store(nullptr);
}

}  // namespace platform
