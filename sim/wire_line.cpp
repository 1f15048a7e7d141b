/*
 * The sensor's end of the in-process wire reads from the to_sensor queue and writes to to_master.
 * Read waits on the queue's event and the stop event and returns whatever bytes are there. Write
 * appends at once, whatever the timeout, and always reports success.
 */
#include "sim/wire_line.h"

#include <chrono>

#include "platform/event.h"

namespace sim {

namespace {

class WireLine : public SensorLine {
 public:
  explicit WireLine(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}

  int Read(uint8_t* buffer, size_t size, int timeout_ms, platform::NativeHandle stop) override {
    // The deadline is fixed once, before the loop, so a wake-up that finds the queue purged waits
    // only the time left rather than a fresh timeout_ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const ByteQueue::Wait wait = timeout_ms == platform::kInfinite
                                       ? wire_->to_sensor.WaitReadable(stop)
                                       : wire_->to_sensor.WaitReadable(stop, deadline);
      switch (wait) {
        case ByteQueue::Wait::kStopped:
          return kStopped;
        case ByteQueue::Wait::kTimeout:
          return kTimeout;
        case ByteQueue::Wait::kFailed:
          return kFailed;
        case ByteQueue::Wait::kReadable:
          break;
      }
      // None when the master purged the wire meanwhile: wait on.
      if (const size_t n = wire_->to_sensor.Take(buffer, size); n > 0) return static_cast<int>(n);
    }
  }

  bool Write(const uint8_t* data, size_t count, int) override {
    wire_->to_master.Put(data, count);
    return true;
  }

 private:
  std::shared_ptr<Wire> wire_;
};

}  // namespace

std::unique_ptr<SensorLine> MakeWireLine(std::shared_ptr<Wire> wire) {
  return std::make_unique<WireLine>(std::move(wire));
}

}  // namespace sim
