#pragma once
// How a bounded transfer on a port or a connection ended.

namespace platform {

enum class TransferResult {
  kDone,
  kStopped,     // the stop event was signalled (checked before anything else)
  kTimeout,     // the time limit passed
  kFailed,      // the transfer failed: LastError() holds the reason
  kWaitFailed,  // the wait itself failed
};

}  // namespace platform
