#pragma once
// A wait on a socket that a library opened and drives itself (the database's
// client), ended at once by a stop event.

#include "platform/native_handle.h"

namespace platform {

enum class SocketWait { kReady, kStop, kTimeout, kFailed };
// Until the socket is ready to read (or to write, for_write), stop is
// signalled, or timeout_ms pass. kFailed leaves LastError() set.
SocketWait WaitSocket(NativeHandle socket, bool for_write, NativeHandle stop, int timeout_ms);

}  // namespace platform
