#include "sim/timed_line.h"

#include <algorithm>
#include <thread>

#include "platform/event.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// Until deadline, to well under a millisecond; false when stop came first.
bool WaitUntil(Clock::time_point deadline, platform::NativeHandle stop) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      // The last part of a millisecond: below what an event's wait can time.
      if (platform::WaitHandle(stop, 0) == 0) return false;
      std::this_thread::sleep_until(deadline);
      return true;
    }
    if (platform::WaitHandle(stop, static_cast<int>(left.count())) == 0) return false;
  }
}

class TimedLine : public SensorLine {
 public:
  TimedLine(std::unique_ptr<SensorLine> line, int turnaround_ms, platform::NativeHandle stop)
      : line_(std::move(line)),
        turnaround_(std::chrono::milliseconds(turnaround_ms)),
        stop_(stop) {}

  int Read(uint8_t* buffer, size_t size, int timeout_ms, platform::NativeHandle stop) override {
    const int n = line_->Read(buffer, size, timeout_ms, stop);
    if (n <= 0) return n;
    // The bytes came together; on the wire they follow one another, behind
    // any still on their way.
    in_end_ = std::max(Clock::now(), in_end_) + n * kCharTime;
    return WaitUntil(in_end_, stop) ? n : kStopped;
  }

  bool Write(const uint8_t* data, size_t count, int timeout_ms) override {
    const Clock::time_point start = std::max({Clock::now(), out_end_, in_end_ + turnaround_});
    out_end_ = start + count * kCharTime;
    // A character is the master's once its stop bit is in: pass on every one
    // whose time has come, however late the wake-up was.
    size_t sent = 0;
    while (sent < count) {
      if (!WaitUntil(start + static_cast<int64_t>(sent + 1) * kCharTime, stop_)) return false;
      const size_t due = std::min(count, static_cast<size_t>((Clock::now() - start) / kCharTime));
      if (!line_->Write(data + sent, due - sent, timeout_ms)) return false;
      sent = due;
    }
    return true;
  }

  // The master's own bytes come back as they went by, which Read has timed.
  bool WriteEcho(const uint8_t* data, size_t count, int timeout_ms) override {
    return line_->Write(data, count, timeout_ms);
  }

 private:
  std::unique_ptr<SensorLine> line_;
  const Clock::duration turnaround_;
  const platform::NativeHandle stop_;
  Clock::time_point in_end_{};   // the last character in is complete
  Clock::time_point out_end_{};  // the last character out is complete
};

}  // namespace

std::unique_ptr<SensorLine> MakeTimedLine(std::unique_ptr<SensorLine> line, int turnaround_ms,
                                          platform::NativeHandle stop) {
  return std::make_unique<TimedLine>(std::move(line), turnaround_ms, stop);
}

}  // namespace sim
