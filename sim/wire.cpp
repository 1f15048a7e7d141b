/*
 * Each queue is a mutex-guarded deque of bytes whose manual-reset event is kept set while bytes
 * are held. Put sets the event, and Take and Clear reset it once the deque is empty, all under the
 * same lock. Waits go through Await, which watches the stop event and the readable event together.
 */
#include "sim/wire.h"

#include <algorithm>

namespace sim {

ByteQueue::ByteQueue() = default;

void ByteQueue::Put(const uint8_t* data, size_t count) {
  // An empty put leaves the event untouched, so no waiter is woken with nothing to take.
  if (count == 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  bytes_.insert(bytes_.end(), data, data + count);
  readable_.Set();
}

size_t ByteQueue::Take(uint8_t* buffer, size_t size) {
  std::lock_guard<std::mutex> lock(mu_);
  const size_t n = std::min(size, bytes_.size());
  std::copy_n(bytes_.begin(), n, buffer);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
  // Resetting under the lock keeps a concurrent Put's Set from being lost between the emptiness
  // check and the reset.
  if (bytes_.empty()) readable_.Reset();
  return n;
}

void ByteQueue::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  bytes_.clear();
  readable_.Reset();
}

ByteQueue::Wait ByteQueue::WaitReadable(platform::NativeHandle stop,
                                        std::chrono::steady_clock::time_point deadline) {
  // Rounding up waits 0.3 ms left as 1 ms instead of 0, and a passed deadline clamps to 0, a plain
  // poll.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return Await(stop, static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX)));
}

ByteQueue::Wait ByteQueue::WaitReadable(platform::NativeHandle stop) {
  return Await(stop, platform::kInfinite);
}

ByteQueue::Wait ByteQueue::Await(platform::NativeHandle stop, int timeout_ms) {
  switch (platform::WaitHandles({stop, readable_.Handle()}, timeout_ms)) {
    case 0:
      return Wait::kStopped;
    case 1:
      return Wait::kReadable;
    case platform::kWaitTimeout:
      return Wait::kTimeout;
    default:
      return Wait::kFailed;
  }
}

}  // namespace sim
