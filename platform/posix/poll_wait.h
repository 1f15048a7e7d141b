#pragma once
// poll() as the waits of this folder use it.

#include <poll.h>

#include <cstdint>

#include "platform/native_handle.h"

namespace platform::posix {

// The monotonic clock in milliseconds.
int64_t NowMs();
// The monotonic clock in nanoseconds.
int64_t NowNs();

enum class Wake { kStop, kReady, kTimeout, kFailed };
// Waits for the stop event (kInvalidHandle: none) and fd together until
// deadline_ns (< 0: no limit). The stop event is looked at first, so it wins
// over an fd that is ready as well. revents: what fd is ready for.
Wake WaitFd(int fd, short events, NativeHandle stop, int64_t deadline_ns, short& revents);

// poll() that survives signals, keeping the overall deadline; timeout_ms < 0 waits without end.
int PollFor(pollfd* fds, nfds_t count, int timeout_ms);

}  // namespace platform::posix
