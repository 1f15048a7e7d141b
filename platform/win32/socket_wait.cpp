#include "platform/socket_wait.h"

// <windows.h> first, lean, so that it brings no old <winsock.h> along.
#include "platform/win32/win.h"
// clang-format off
#include <winsock2.h>
// clang-format on

namespace platform {

namespace {

// Ready now? Winsock signals FD_WRITE only when the socket first could write
// or after a send was refused, never for a socket that already can.
bool ReadyNow(SOCKET s, bool for_write) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed = set;
  timeval now{};
  return select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, &failed, &now) > 0;
}

// The socket tied to an event for one wait, and untied after it: the library
// that owns the socket knows nothing of the event.
class TEventTie {
 public:
  TEventTie(SOCKET s, long events) : socket_(s), event_(WSACreateEvent()) {
    ok_ = event_ != WSA_INVALID_EVENT && WSAEventSelect(s, event_, events) == 0;
  }
  ~TEventTie() {
    const DWORD saved = GetLastError();
    if (event_ != WSA_INVALID_EVENT) {
      WSAEventSelect(socket_, nullptr, 0);
      WSACloseEvent(event_);
    }
    ::SetLastError(saved);
  }
  TEventTie(const TEventTie&) = delete;
  TEventTie& operator=(const TEventTie&) = delete;
  bool Ok() const { return ok_; }
  HANDLE Event() const { return event_; }

 private:
  SOCKET socket_;
  WSAEVENT event_;
  bool ok_ = false;
};

}  // namespace

SocketWait WaitSocket(NativeHandle socket, bool for_write, NativeHandle stop, int timeout_ms) {
  const auto s = static_cast<SOCKET>(socket);
  if (stop != kInvalidHandle && WaitForSingleObject(win32::AsHandle(stop), 0) == WAIT_OBJECT_0)
    return SocketWait::kStop;
  const TEventTie tie(s, (for_write ? FD_WRITE | FD_CONNECT : FD_READ) | FD_CLOSE);
  if (!tie.Ok()) return SocketWait::kFailed;
  // Looked at once tied: what changes from here on signals the event.
  if (ReadyNow(s, for_write)) return SocketWait::kReady;  // errors too: the library reads them
  const HANDLE both[] = {win32::AsHandle(stop), tie.Event()};
  const bool with_stop = stop != kInvalidHandle;
  switch (WaitForMultipleObjects(with_stop ? 2 : 1, with_stop ? both : both + 1, FALSE,
                                 win32::WaitMs(timeout_ms))) {
    case WAIT_OBJECT_0:
      return with_stop ? SocketWait::kStop : SocketWait::kReady;
    case WAIT_OBJECT_0 + 1:
      return SocketWait::kReady;
    case WAIT_TIMEOUT:
      return SocketWait::kTimeout;
    default:
      return SocketWait::kFailed;
  }
}

}  // namespace platform
