#include "sim/wire_transport.h"

#include <chrono>

#include "device/receive_loop.h"
#include "sim/timed_line.h"

namespace sim {

namespace {

class WireTransport : public ITransport {
 public:
  explicit WireTransport(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}

  // A timed wire is a line at 9600 8N1; an untimed one takes no time at all.
  double CharTimeUs() const override {
    return wire_->timed ? std::chrono::duration<double, std::micro>(kCharTime).count() : 0;
  }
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
    const auto read_some = [&](uint8_t* at, size_t room, size_t& n,
                               ReceiveClock::time_point until) {
      n = 0;
      switch (wire_->to_master.WaitReadable(stop, until)) {
        case ByteQueue::Wait::kStopped:
          return TransportResult::kStopped;
        case ByteQueue::Wait::kTimeout:
          return TransportResult::kTimeout;
        case ByteQueue::Wait::kFailed:
          return TransportResult::kWaitFailed;
        case ByteQueue::Wait::kReadable:
          break;
      }
      n = wire_->to_master.Take(at, room);  // none when emptied by a purge meanwhile
      return TransportResult::kDone;
    };
    return ReceiveUntilQuiet(read_some, buffer, size, count, timeout_ms, silence_ms);
  }

 private:
  std::shared_ptr<Wire> wire_;
};

}  // namespace

std::unique_ptr<ITransport> OpenWireTransport(std::shared_ptr<Wire> wire) {
  return std::make_unique<WireTransport>(std::move(wire));
}

}  // namespace sim
