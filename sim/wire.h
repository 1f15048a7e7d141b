#pragma once
// An in-process serial line: two byte queues, one each way, that a waiter can
// watch together with a stop event.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/event.h"

namespace sim {

class ByteQueue {
 public:
  // The event fails to be made only when the system is out of handles.
  ByteQueue();
  bool Valid() const { return readable_.Valid(); }

  void Put(const uint8_t* data, size_t count);
  // Takes up to size bytes; 0 when empty.
  size_t Take(uint8_t* buffer, size_t size);
  void Clear();

  enum class Wait { kReadable, kStopped, kTimeout, kFailed };
  // Until bytes are there, stop (may be kInvalidHandle) is signalled, or deadline
  // passes; stop is looked at first.
  Wait WaitReadable(platform::NativeHandle stop, std::chrono::steady_clock::time_point deadline);
  // The same without a deadline.
  Wait WaitReadable(platform::NativeHandle stop);

 private:
  Wait Await(platform::NativeHandle stop, int timeout_ms);

  std::mutex mu_;
  std::deque<uint8_t> bytes_;
  // Manual-reset, set exactly while bytes_ holds something.
  platform::Event readable_{platform::Event::Mode::kManualReset};
};

struct Wire {
  ByteQueue to_sensor;
  ByteQueue to_master;
  // The sensor's end keeps the time of RS-485 at 9600 8N1 (timed_line.h).
  std::atomic<bool> timed{false};
};

}  // namespace sim
