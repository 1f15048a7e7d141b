#include "sim/sensor_sim.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "log/failure.h"
#include "platform/event.h"
#include "sim/register_map.h"
#include "sim/rtu.h"
#include "sim/sensor_line.h"
#include "sim/wire_line.h"
#include "sim/wire_transport.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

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
  explicit Impl(const SensorConfig& config) : config_(config), active_(config.address) {
    regs_.displacement = config.displacement;
    regs_.temperature = config.temperature;
    regs_.version = config.version;
    regs_.serial_number = config.serial_number;
    regs_.address = config.address;
    regs_.stored_address = config.address;
  }
  ~Impl() { Stop(); }

  void Serve(std::unique_ptr<SensorLine> line) {
    Stop();
    if (!stop_.Valid()) RaiseLastLogError();
    line_ = std::move(line);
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
    Settle();
    return f();
  }

  SensorConfig config_;
  Fault fault_ = Fault::kNone;
  Registers regs_;
  uint8_t active_;  // the address it answers besides 0
  Clock::time_point back_at_{};
  bool restarting_ = false;
  int ignore_after_restart_ = 0;
  int ignore_left_ = 0;
  Counters counters_;
  std::vector<Frame> requests_;

 private:
  void Count(uint64_t Counters::*counter) {
    std::lock_guard<std::mutex> lock(mu_);
    ++(counters_.*counter);
  }

  // Ends a restart whose silence is over.
  void Settle() {
    if (restarting_ && Clock::now() >= back_at_) {
      restarting_ = false;
      active_ = regs_.stored_address;
      ignore_left_ = ignore_after_restart_;
    }
  }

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
        if (!overflow) frame.insert(frame.end(), buffer, buffer + n);
        if (frame.size() > kMaxFrame) {
          overflow = true;
          frame.clear();
        }
        if (!overflow && config_.answer_at_once && CompleteRequest(frame)) {
          if (!Handle(frame)) return;
          frame.clear();
        }
      } else if (n == SensorLine::kTimeout) {
        // Noise counts once the line falls silent, so a request after it is heard.
        if (overflow) Count(&Counters::dropped);
        if (!overflow && !Handle(frame)) return;
        frame.clear();
        overflow = false;
      } else if (platform::WaitHandle(stop_.Handle(), 100) == 0) {
        return;  // the line failed; try again at a slow pace until stopped
      }
    }
  }

  // A read (8 bytes) or a write of registers (9 + byte count) with a valid CRC.
  static bool CompleteRequest(const Frame& frame) {
    if (frame.size() < 8) return false;
    size_t length = 0;
    if (frame[1] == 3) length = 8;
    if (frame[1] == 16 && frame.size() >= 7) length = 9 + size_t{frame[6]};
    return frame.size() == length && CrcValid(frame);
  }

  // One frame off the line; false when stopped during a delay.
  bool Handle(const Frame& request) {
    Frame reply;
    Fault fault;
    SensorConfig delays;
    {
      std::lock_guard<std::mutex> lock(mu_);
      Settle();
      if (restarting_) return true;  // switched off: hears nothing
      if (!CrcValid(request)) {
        ++counters_.dropped;
        return true;
      }
      ++counters_.frames;
      requests_.push_back(request);
      if (request[0] != active_ && request[0] != 0) return true;
      ++counters_.requests;
      if (ignore_left_ > 0) {
        --ignore_left_;
        return true;
      }
      fault = fault_;
      delays = config_;
      if (fault == Fault::kException) {
        reply = ExceptionReply(request[0], request[1], kDeviceFailure);
      } else {
        Outcome out = Execute(regs_, request);
        if (out.restart) {
          ++counters_.restarts;
          restarting_ = true;
          back_at_ = Clock::now() + std::chrono::milliseconds(config_.restart_ms);
          return true;
        }
        reply = std::move(*out.reply);
      }
    }
    return Send(std::move(reply), fault, delays);
  }

  bool Send(Frame reply, Fault fault, const SensorConfig& delays) {
    size_t split = reply.size();
    switch (fault) {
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
        if (platform::WaitHandle(stop_.Handle(), delays.late_ms) == 0) return false;
        break;
      case Fault::kNone:
      case Fault::kException:
        break;
    }
    if (!line_->Write(reply.data(), split, kWriteLimitMs)) return true;
    if (split < reply.size()) {
      if (platform::WaitHandle(stop_.Handle(), delays.split_pause_ms) == 0) return false;
      if (!line_->Write(reply.data() + split, reply.size() - split, kWriteLimitMs)) return true;
    }
    Count(&Counters::replies);
    return true;
  }

  std::mutex mu_;
  platform::Event stop_{platform::Event::Mode::kManualReset};
  std::unique_ptr<SensorLine> line_;
  std::thread thread_;
};

SensorSim::SensorSim(SensorConfig config)
    : impl_(std::make_unique<Impl>(config)), wire_(std::make_shared<Wire>()) {}

SensorSim::~SensorSim() = default;

void SensorSim::StartInProcess() {
  Serve(MakeWireLine(wire_), std::string());
}

void SensorSim::Serve(std::unique_ptr<SensorLine> line, std::string device_path) {
  if (!wire_->to_sensor.Valid() || !wire_->to_master.Valid()) RaiseLastLogError();
  impl_->Serve(std::move(line));
  device_path_ = std::move(device_path);
}

TransportOpener SensorSim::Opener() const {
  return [wire = wire_](const std::string&) { return OpenWireTransport(wire); };
}

void SensorSim::Stop() {
  impl_->Stop();
}

void SensorSim::SetDisplacement(float value) {
  impl_->Locked([&] { impl_->regs_.displacement = value; });
}
void SensorSim::SetTemperature(float value) {
  impl_->Locked([&] { impl_->regs_.temperature = value; });
}
void SensorSim::SetVersion(uint16_t value) {
  impl_->Locked([&] { impl_->regs_.version = value; });
}
void SensorSim::SetSerialNumber(int32_t value) {
  impl_->Locked([&] { impl_->regs_.serial_number = value; });
}
void SensorSim::SetRestartMs(int ms) {
  impl_->Locked([&] { impl_->config_.restart_ms = ms; });
}
void SensorSim::SetFault(Fault fault) {
  impl_->Locked([&] { impl_->fault_ = fault; });
}
void SensorSim::SetSplitPauseMs(int ms) {
  impl_->Locked([&] { impl_->config_.split_pause_ms = ms; });
}
void SensorSim::SetLateMs(int ms) {
  impl_->Locked([&] { impl_->config_.late_ms = ms; });
}
void SensorSim::IgnoreAfterRestart(int n) {
  impl_->Locked([&] { impl_->ignore_after_restart_ = n; });
}
void SensorSim::IgnoreNext(int n) {
  impl_->Locked([&] { impl_->ignore_left_ = n; });
}

uint8_t SensorSim::Address() const {
  return impl_->Locked([&] { return impl_->active_; });
}
uint8_t SensorSim::PendingAddress() const {
  return impl_->Locked([&] { return impl_->regs_.address; });
}
bool SensorSim::Restarting() const {
  return impl_->Locked([&] { return impl_->restarting_; });
}
Counters SensorSim::GetCounters() const {
  return impl_->Locked([&] { return impl_->counters_; });
}
std::vector<std::vector<uint8_t>> SensorSim::Requests() const {
  return impl_->Locked([&] { return impl_->requests_; });
}
void SensorSim::ClearRequests() {
  impl_->Locked([&] { impl_->requests_.clear(); });
}

}  // namespace sim
