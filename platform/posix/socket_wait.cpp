/*
 * Waits on a socket that a library drives, polling it for input or output alongside the stop
 * handle until a deadline, and maps the poll wait's outcomes onto SocketWait.
 */
#include "platform/socket_wait.h"

#include "platform/posix/poll_wait.h"

namespace platform {

SocketWait WaitSocket(NativeHandle socket, bool for_write, NativeHandle stop, int timeout_ms) {
  short revents = 0;
  // The ms become ns: 3000 ms is 3,000,000,000 ns, beyond an int, hence int64_t.
  const int64_t deadline = posix::NowNs() + int64_t{timeout_ms} * 1000000;
  switch (posix::WaitFd(static_cast<int>(socket), for_write ? POLLOUT : POLLIN, stop, deadline,
                        revents)) {
    case posix::Wake::kStop:
      return SocketWait::kStop;
    case posix::Wake::kReady:
      return SocketWait::kReady;  // errors too: the library reads them
    case posix::Wake::kTimeout:
      return SocketWait::kTimeout;
    case posix::Wake::kFailed:
      break;
  }
  return SocketWait::kFailed;
}

}  // namespace platform
