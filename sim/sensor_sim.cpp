#include "sim/sensor_sim.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "log/failure.h"
#include "platform/event.h"
#include "sim/register_map.h"
#include "sim/rtu.h"
#include "sim/sensor_line.h"
#include "sim/timed_line.h"
#include "sim/wire_line.h"
#include "sim/wire_transport.h"

namespace sim {

namespace {

// 3.5 characters at 9600 bit/s end a frame; the same rule holds on a pseudo-terminal.
constexpr int kFrameGapMs = 4;
// The longest RTU frame; anything longer is noise, dropped up to the next silence.
constexpr size_t kMaxFrame = 256;
// A reply nobody drains is dropped after this long.
constexpr int kWriteLimitMs = 1000;

void ReplaceCrc(Frame& frame) {
  frame.resize(frame.size() - 2);
  AppendCrc(frame);
}

}  // namespace

class SensorSim::Impl {
 public:
  explicit Impl(const std::vector<SensorConfig>& sensors)
      : answer_at_once_(!sensors.empty() && sensors.front().answer_at_once),
        echo_(!sensors.empty() && sensors.front().echo),
        echo_pause_ms_(sensors.empty() ? 0 : sensors.front().echo_pause_ms),
        wire_timing_(!sensors.empty() && sensors.front().wire_timing),
        turnaround_ms_(sensors.empty() ? 0 : sensors.front().turnaround_ms) {
    for (const SensorConfig& c : sensors) bus_.Plug(c);
  }
  ~Impl() { Stop(); }

  void Serve(std::unique_ptr<SensorLine> line) {
    Stop();
    if (!stop_.Valid()) RaiseLastLogError();
    line_ = wire_timing_ ? MakeTimedLine(std::move(line), turnaround_ms_, stop_.Handle())
                         : std::move(line);
    thread_ = std::thread([this] { Loop(); });
  }

  void Stop() {
    if (!thread_.joinable()) return;
    stop_.Set();
    thread_.join();
    stop_.Reset();
    line_.reset();
  }

  template <typename F>
  auto Locked(F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    bus_.Settle(Clock::now());
    return f();
  }

  // f on the first sensor; fallback when the line is empty.
  template <typename F, typename R>
  R OnFirst(F&& f, R fallback) {
    return Locked([&]() -> R {
      Bus::Sensor* s = bus_.First();
      if (!s) return fallback;
      return f(*s);
    });
  }
  template <typename F>
  void OnFirst(F&& f) {
    Locked([&] {
      if (Bus::Sensor* s = bus_.First()) f(*s);
    });
  }

  Bus bus_;
  // A property of the line, taken from the first sensor it was made with.
  std::atomic<bool> answer_at_once_;
  std::atomic<bool> echo_;
  std::atomic<int> echo_pause_ms_;
  // Taken when the line starts.
  std::atomic<bool> wire_timing_;
  std::atomic<int> turnaround_ms_;

 private:
  void Loop() {
    Frame frame;
    bool overflow = false;
    uint8_t buffer[512];
    for (;;) {
      const bool pending = !frame.empty() || overflow;
      const int n = line_->Read(buffer, sizeof buffer, pending ? kFrameGapMs : platform::kInfinite,
                                stop_.Handle());
      if (n == SensorLine::kStopped) return;
      if (n > 0) {
        if (echo_ && !Echo(buffer, static_cast<size_t>(n))) return;
        if (!overflow) frame.insert(frame.end(), buffer, buffer + n);
        if (frame.size() > kMaxFrame) {
          overflow = true;
          frame.clear();
        }
        if (!overflow && answer_at_once_ && CompleteRequest(frame)) {
          if (!Handle(frame)) return;
          frame.clear();
        }
      } else if (n == SensorLine::kTimeout) {
        // Noise counts once the line falls silent, so a request after it is heard.
        if (overflow) Locked([&] { bus_.Hear({}, Clock::now()); });
        if (!overflow && !HandleRequests(frame)) return;
        frame.clear();
        overflow = false;
      } else if (platform::WaitHandle(stop_.Handle(), 100) == 0) {
        return;  // the line failed; try again at a slow pace until stopped
      }
    }
  }

  // The master's own bytes back to it, as they arrive; false when stopped.
  bool Echo(const uint8_t* data, size_t count) {
    const int pause = echo_pause_ms_;
    const size_t first = pause > 0 ? count / 2 : count;
    line_->WriteEcho(data, first, kWriteLimitMs);
    if (first == count) return true;
    if (platform::WaitHandle(stop_.Handle(), pause) == 0) return false;
    line_->WriteEcho(data + first, count - first, kWriteLimitMs);
    return true;
  }

  // The length of the request frame begins with, by its function: a read (8
  // bytes) or a write of registers (9 + byte count); 0 when it cannot say.
  static size_t RequestLength(const Frame& frame) {
    if (frame.size() < 8) return 0;
    if (frame[1] == 3) return 8;
    if (frame[1] == 16) return 9 + size_t{frame[6]};
    return 0;
  }

  // A read or a write of registers with a valid CRC.
  static bool CompleteRequest(const Frame& frame) {
    return frame.size() == RequestLength(frame) && CrcValid(frame);
  }

  // What one silence ended. On a busy machine the line may be read late, and
  // requests that the wire kept apart by their silences come as one: each
  // whole request at its front is answered in turn, as on the wire.
  bool HandleRequests(Frame frame) {
    for (;;) {
      const size_t length = RequestLength(frame);
      if (length == 0 || length >= frame.size()) return Handle(frame);
      const Frame first(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
      if (!CrcValid(first)) return Handle(frame);
      if (!Handle(first)) return false;
      frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
    }
  }

  // One frame off the line; false when stopped during a delay.
  bool Handle(const Frame& request) {
    std::optional<Answer> answer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      answer = bus_.Hear(request, Clock::now());
    }
    return !answer || Send(std::move(*answer));
  }

  bool Send(Answer answer) {
    Frame& reply = answer.bytes;
    size_t split = reply.size();
    switch (answer.fault) {
      case Fault::kSilent:
        return true;
      case Fault::kBadCrc:
        reply.back() ^= 0x5A;
        break;
      case Fault::kWrongAddress:
        reply[0] = static_cast<uint8_t>(reply[0] + 1);
        ReplaceCrc(reply);
        break;
      case Fault::kFunction4:
        if (reply[1] == 3) {
          reply[1] = 4;
          ReplaceCrc(reply);
        }
        break;
      case Fault::kGarbage:
        reply = {0xAA, 0x55, 0xFF, 0x00, 0x13, 0x37, 0xC0};
        break;
      case Fault::kSplitReply:
        split = reply.size() / 2;
        break;
      case Fault::kLateReply:
        if (platform::WaitHandle(stop_.Handle(), answer.late_ms) == 0) return false;
        break;
      case Fault::kNone:
      case Fault::kException:
      case Fault::kWriteAsRead:  // made by the bus, which knows the request
      case Fault::kWrongRegister:
      case Fault::kOldAddress:
        break;
    }
    if (!line_->Write(reply.data(), split, kWriteLimitMs)) return true;
    if (split < reply.size()) {
      if (platform::WaitHandle(stop_.Handle(), answer.split_pause_ms) == 0) return false;
      if (!line_->Write(reply.data() + split, reply.size() - split, kWriteLimitMs)) return true;
    }
    std::lock_guard<std::mutex> lock(mu_);
    bus_.CountReply(answer.senders);
    return true;
  }

  std::mutex mu_;
  platform::Event stop_{platform::Event::Mode::kManualReset};
  std::unique_ptr<SensorLine> line_;
  std::thread thread_;
};

SensorSim::SensorSim(SensorConfig config) : SensorSim(std::vector<SensorConfig>{config}) {}

SensorSim::SensorSim(const std::vector<SensorConfig>& sensors)
    : impl_(std::make_unique<Impl>(sensors)), wire_(std::make_shared<Wire>()) {}

SensorSim::~SensorSim() = default;

void SensorSim::StartInProcess() {
  Serve(MakeWireLine(wire_), std::string());
}

void SensorSim::Serve(std::unique_ptr<SensorLine> line, std::string device_path) {
  if (!wire_->to_sensor.Valid() || !wire_->to_master.Valid()) RaiseLastLogError();
  impl_->Serve(std::move(line));
  wire_->timed = impl_->wire_timing_.load();
  device_path_ = std::move(device_path);
}

TransportOpener SensorSim::Opener() const {
  return [wire = wire_](const std::string&) { return OpenWireTransport(wire); };
}

void SensorSim::Stop() {
  impl_->Stop();
}

void SensorSim::SetDisplacement(float value) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.regs.displacement = value; });
}
void SensorSim::SetTemperature(float value) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.regs.temperature = value; });
}
void SensorSim::SetVersion(uint16_t value) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.regs.version = value; });
}
void SensorSim::SetSerialNumber(int32_t value) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.regs.serial_number = value; });
}
void SensorSim::SetRestartMs(int ms) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.config.restart_ms = ms; });
}
void SensorSim::SetFault(Fault fault) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.config.fault = fault; });
}
void SensorSim::SetSplitPauseMs(int ms) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.config.split_pause_ms = ms; });
}
void SensorSim::SetLateMs(int ms) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.config.late_ms = ms; });
}
void SensorSim::IgnoreAfterRestart(int n) {
  impl_->OnFirst([&](Bus::Sensor& s) { s.config.ignore_after_restart = n; });
}
void SensorSim::SetEcho(bool echo, int pause_ms) {
  impl_->echo_ = echo;
  impl_->echo_pause_ms_ = pause_ms;
}
void SensorSim::SetWireTiming(bool on, int turnaround_ms) {
  impl_->wire_timing_ = on;
  impl_->turnaround_ms_ = turnaround_ms;
}
void SensorSim::IgnoreNext(int n, int after) {
  impl_->OnFirst([&](Bus::Sensor& s) {
    s.ignore_left = n;
    s.answer_before_ignore = after;
  });
}

uint8_t SensorSim::Address() const {
  return impl_->OnFirst([](Bus::Sensor& s) { return s.active; }, uint8_t{0});
}
uint8_t SensorSim::PendingAddress() const {
  return impl_->OnFirst([](Bus::Sensor& s) { return s.regs.address; }, uint8_t{0});
}
bool SensorSim::Restarting() const {
  return impl_->OnFirst([](Bus::Sensor& s) { return s.restarting; }, false);
}
Counters SensorSim::GetCounters() const {
  return impl_->OnFirst([](Bus::Sensor& s) { return s.counters; }, Counters{});
}
std::vector<std::vector<uint8_t>> SensorSim::Requests() const {
  return impl_->OnFirst(
      [](Bus::Sensor& s) { return std::vector<Frame>(s.requests.begin(), s.requests.end()); },
      std::vector<Frame>{});
}
void SensorSim::ClearRequests() {
  impl_->OnFirst([](Bus::Sensor& s) { s.requests.clear(); });
}

void SensorSim::Plug(const SensorConfig& config) {
  impl_->Locked([&] { impl_->bus_.Plug(config); });
}
bool SensorSim::Unplug(uint8_t address) {
  return impl_->Locked([&] { return impl_->bus_.Unplug(address, Clock::now()); });
}
void SensorSim::StartLine(const LinePlan& plan) {
  impl_->Locked([&] {
    if (plan.count > 0 && impl_->bus_.States().empty()) {
      impl_->answer_at_once_ = plan.first.answer_at_once;
      impl_->echo_ = plan.first.echo;
      impl_->echo_pause_ms_ = plan.first.echo_pause_ms;
      impl_->wire_timing_ = plan.first.wire_timing;
      impl_->turnaround_ms_ = plan.first.turnaround_ms;
    }
    impl_->bus_.StartLine(plan, Clock::now());
  });
}
std::vector<SensorState> SensorSim::Sensors() const {
  return impl_->Locked([&] { return impl_->bus_.States(); });
}

}  // namespace sim
