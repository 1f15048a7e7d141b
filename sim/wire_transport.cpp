#include "sim/wire_transport.h"

#include <chrono>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

class WireTransport : public ITransport {
 public:
  explicit WireTransport(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}

  bool Configure(int32_t, int32_t) override { return true; }
  bool SetTimeouts() override { return true; }
  bool Purge() override {
    wire_->to_sensor.Clear();
    wire_->to_master.Clear();
    return true;
  }

  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int) override {
    // Nothing ever fills the wire, so the time limit is never reached.
    if (platform::WaitHandle(stop, 0) == 0) return TransportResult::kStopped;
    wire_->to_sensor.Put(data, count);
    return TransportResult::kDone;
  }

  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int silence_ms) override {
    count = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t got = 0;
    Clock::time_point quiet_end{};  // when the silence after the last byte ends the receive
    for (;;) {
      const bool ends_quietly = got > 0 && quiet_end <= deadline;
      switch (wire_->to_master.WaitReadable(stop, ends_quietly ? quiet_end : deadline)) {
        case ByteQueue::Wait::kStopped:
          return TransportResult::kStopped;
        case ByteQueue::Wait::kTimeout:
          if (!ends_quietly) return TransportResult::kTimeout;
          count = got;
          return TransportResult::kDone;
        case ByteQueue::Wait::kFailed:
          return TransportResult::kWaitFailed;
        case ByteQueue::Wait::kReadable:
          break;
      }
      const size_t n = wire_->to_master.Take(buffer + got, size - got);
      if (n == 0) continue;  // emptied by a purge meanwhile
      got += n;
      if (got == size) {
        count = got;
        return TransportResult::kDone;
      }
      quiet_end = Clock::now() + std::chrono::milliseconds(silence_ms);
    }
  }

 private:
  std::shared_ptr<Wire> wire_;
};

}  // namespace

std::unique_ptr<ITransport> OpenWireTransport(std::shared_ptr<Wire> wire) {
  return std::make_unique<WireTransport>(std::move(wire));
}

}  // namespace sim
