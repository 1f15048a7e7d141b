/*
 * Runs one reply receive over any transport's ReadSome. Each wait is bounded by the overall
 * deadline, or, once a byte came, by the end of the silence when that comes first. A full buffer,
 * complete saying yes, or a time-out of a silence wait ends the reply. MsUntil turns a deadline
 * into the millisecond time-out of a wait.
 */
#include "device/receive_loop.h"

#include <algorithm>

TransportResult ReceiveUntilQuiet(const ReadSome& read_some, uint8_t* buffer, size_t size,
                                  size_t& count, int timeout_ms, int silence_ms,
                                  const ReplyComplete& complete) {
  count = 0;
  const auto deadline = ReceiveClock::now() + std::chrono::milliseconds(timeout_ms);
  size_t got = 0;
  ReceiveClock::time_point quiet_end{};  // when the silence after the last byte ends the reply
  for (;;) {
    // Silence ends a reply only after a byte and before the deadline. Otherwise the wait runs to
    // the deadline, and its time-out is a plain kTimeout with count 0.
    const bool ends_quietly = got > 0 && quiet_end <= deadline;
    size_t n = 0;
    const TransportResult r =
        read_some(buffer + got, size - got, n, ends_quietly ? quiet_end : deadline);
    if (r == TransportResult::kTimeout && ends_quietly) {
      count = got;
      return TransportResult::kDone;
    }
    if (r != TransportResult::kDone) return r;
    if (n > 0) {
      got += n;
      if (got == size || (complete && complete(buffer, got))) {
        count = got;
        return TransportResult::kDone;
      }
      // Only data restarts the silence: a kDone with n 0 leaves it where it was.
      quiet_end = ReceiveClock::now() + std::chrono::milliseconds(silence_ms);
    }
    // A line that keeps sending neither ends a reply nor holds the wait.
    if (ReceiveClock::now() >= deadline) return TransportResult::kTimeout;
  }
}

int MsUntil(ReceiveClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - ReceiveClock::now()).count();
  // A past deadline gives 0, an immediate poll; a far one stops at INT32_MAX.
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}
