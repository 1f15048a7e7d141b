// Time of one ReadL transaction against the simulated sensor on a
// pseudo-terminal. A read ends 20 ms after the last byte of the reply, so 20 ms
// is the floor; what lies above it is the link's and the simulator's overhead.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <thread>

#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/event.h"
#include "platform/posix/pty.h"
#include "sim/sensor_sim.h"

namespace {

constexpr int kTransactions = 200;
constexpr double kFloorMs = 20;

// Sorted transaction times in milliseconds.
std::vector<double> TimeReadL(const std::string& path) {
  TModbus link;
  link.SetParity(0);
  link.SetPortName(path);
  link.Open();
  std::vector<double> ms;
  ms.reserve(kTransactions);
  for (int i = 0; i < kTransactions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    double l = 0;
    link.ReadL(l);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  link.Close();
  std::sort(ms.begin(), ms.end());
  return ms;
}

double Median(const std::vector<double>& ms) {
  return ms[ms.size() / 2];
}

void Report(const char* what, const std::vector<double>& ms) {
  fmt::print("{}: ReadL x{}: min {:.3f} ms, median {:.3f} ms, p95 {:.3f} ms, max {:.3f} ms\n", what,
             ms.size(), ms.front(), Median(ms), ms[ms.size() * 95 / 100], ms.back());
}

// Answers each 8-byte request the moment its last byte is in, with no frame
// gap: what remains above the floor is the link's own overhead.
std::vector<double> AgainstInstantPeer() {
  platform::Pty pty;
  if (!pty.Valid()) RaiseLastLogError();
  platform::Event stop(platform::Event::Mode::kManualReset);
  std::thread peer([&] {
    const uint8_t reply[] = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19};
    uint8_t request[64];
    size_t got = 0;
    for (;;) {
      const int n = platform::ReadWithin(pty.MasterFd(), request + got, sizeof request - got,
                                         platform::kInfinite, stop.Handle());
      if (n <= 0) return;
      got += static_cast<size_t>(n);
      if (got >= 8) {
        got = 0;
        platform::WriteBytes(pty.MasterFd(), reply, sizeof reply, 1000);
      }
    }
  });
  std::vector<double> ms;
  try {
    ms = TimeReadL(pty.SlavePath());
  } catch (...) {
    stop.Set();
    peer.join();
    throw;
  }
  stop.Set();
  peer.join();
  return ms;
}

}  // namespace

int main() {
  try {
    if (Log) Log->SetLevel(llDebug);  // as the window runs it: every frame logged
    const std::vector<double> instant = AgainstInstantPeer();
    Report("instant peer (link only)", instant);
    sim::SensorConfig config;
    config.answer_at_once = true;  // the link's floor alone, not the simulator's frame gap
    sim::SensorSim sensor(config);
    sensor.Start();
    const std::vector<double> ms = TimeReadL(sensor.DevicePath());
    Report("simulated sensor", ms);
    fmt::print("link_bench: median_ms={:.3f} floor_ms={:.0f} overhead_ms={:.3f}\n", Median(ms),
               kFloorMs, Median(ms) - kFloorMs);
    return 0;
  } catch (const Exception& e) {
    fmt::print(stderr, "link_bench: {}\n", e.Message());
    return 1;
  }
}
