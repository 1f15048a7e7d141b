#pragma once
// poll() as the waits of this folder use it.

#include <poll.h>

#include <cstdint>

namespace platform::posix {

// The monotonic clock in milliseconds.
int64_t NowMs();
// poll() that survives signals, keeping the overall deadline; timeout_ms < 0 waits without end.
int PollFor(pollfd* fds, nfds_t count, int timeout_ms);

}  // namespace platform::posix
