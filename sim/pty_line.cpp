// The simulated sensor on a terminal device: a pseudo-terminal of its own or a
// real line (POSIX only).

#include <memory>

#include "log/failure.h"
#include "platform/posix/pty.h"
#include "sim/sensor_line.h"
#include "sim/sensor_sim.h"

namespace sim {

namespace {

// Wraps a terminal file descriptor as a SensorLine, mapping the platform's read results to the
// line's stopped, timeout and failure codes. It holds whichever of the Pty or the FileHandle
// opened fd_, so the descriptor stays open as long as the line does.
class TerminalLine : public SensorLine {
 public:
  TerminalLine(std::unique_ptr<platform::Pty> pty, platform::FileHandle line, int fd)
      : pty_(std::move(pty)), line_(std::move(line)), fd_(fd) {}

  int Read(uint8_t* buffer, size_t size, int timeout_ms, platform::NativeHandle stop) override {
    const int n = platform::ReadWithin(fd_, buffer, size, timeout_ms, stop);
    if (n == platform::kReadStopped) return kStopped;
    if (n == platform::kReadTimeout) return kTimeout;
    return n < 0 ? kFailed : n;
  }

  bool Write(const uint8_t* data, size_t count, int timeout_ms) override {
    return platform::WriteBytes(fd_, data, count, timeout_ms);
  }

 private:
  std::unique_ptr<platform::Pty> pty_;
  platform::FileHandle line_;
  int fd_;
};

}  // namespace

// The sensor answers on the master side. The slave path is what a client opens, and it is the path
// printed.
void SensorSim::Start() {
  auto pty = std::make_unique<platform::Pty>();
  if (!pty->Valid()) RaiseLastLogError();
  const int fd = pty->MasterFd();
  std::string path = pty->SlavePath();
  Serve(std::make_unique<TerminalLine>(std::move(pty), platform::FileHandle(), fd),
        std::move(path));
}

void SensorSim::StartOnDevice(const std::string& path) {
  // The opened device owns its descriptor, so no Pty is involved.
  platform::FileHandle line = platform::OpenRawLine(path);
  if (!line.Valid()) RaiseLastLogError();
  const int fd = static_cast<int>(line.Get());
  Serve(std::make_unique<TerminalLine>(nullptr, std::move(line), fd), path);
}

}  // namespace sim
