// The link against peers on pseudo-terminals of its own.

#include <thread>

#include "bench/link_timing.h"
#include "log/failure.h"
#include "platform/event.h"
#include "platform/posix/pty.h"
#include "sim/sensor_sim.h"

namespace {

// Answers each 8-byte request the moment its last byte is in, with no frame
// gap: what remains above the floor is the link's own overhead.
std::vector<double> AgainstInstantPeer() {
  platform::Pty pty;
  // Without a pseudo-terminal the run ends here with an Exception.
  if (!pty.Valid()) RaiseLastLogError();
  platform::Event stop(platform::Event::Mode::kManualReset);
  // The peer reads the master side until stop is set. Manual reset keeps stop signalled for every
  // later wait.
  std::thread peer([&] {
    const uint8_t reply[] = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19};
    uint8_t request[64];
    size_t got = 0;
    for (;;) {
      // There is no timeout: only stop, or a read that gives nothing or fails, ends the thread.
      const int n = platform::ReadWithin(pty.MasterFd(), request + got, sizeof request - got,
                                         platform::kInfinite, stop.Handle());
      if (n <= 0) return;
      got += static_cast<size_t>(n);
      // Any 8 bytes count as one request, whatever their content. Bytes past the eighth from the
      // same read are dropped by the reset.
      if (got >= 8) {
        got = 0;
        // A failed write is not checked. The timed read then fails, and TimeReadL leaves that
        // transaction out.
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

bool HasLocalPeers() {
  return true;
}

std::vector<NamedTimes> TimeNetworkPeers() {
  std::vector<NamedTimes> runs;
  for (const sim::NetworkMode mode :
       {sim::NetworkMode::kRawTcp, sim::NetworkMode::kRfc2217, sim::NetworkMode::kModbusTcp}) {
    sim::SensorConfig config;
    config.answer_at_once = true;
    sim::SensorSim sensor(config);
    sensor.StartOnNetwork(mode, 0);
    runs.push_back({sensor.DevicePath(), TimeReadL(sensor.DevicePath())});
    Report("simulated sensor on " + sensor.DevicePath(), runs.back().ms);
  }
  return runs;
}

std::vector<NamedTimes> TimeWireTimedPeers() {
  std::vector<NamedTimes> runs = {TimeWireTimedInProcess()};
  sim::SensorConfig config;
  config.wire_timing = true;
  // After the in-process run: a pseudo-terminal first, then raw TCP.
  for (const bool network : {false, true}) {
    sim::SensorSim sensor(config);
    if (network)
      sensor.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
    else
      sensor.Start();
    runs.push_back({sensor.DevicePath(), TimeReadL(sensor.DevicePath())});
    Report("simulated sensor on " + sensor.DevicePath() + ", wire timing", runs.back().ms);
  }
  return runs;
}

std::vector<double> TimeLocalPeers() {
  Report("instant peer (link only)", AgainstInstantPeer());
  sim::SensorConfig config;
  config.answer_at_once = true;  // the link's floor alone, not the simulator's frame gap
  sim::SensorSim sensor(config);
  sensor.Start();
  std::vector<double> ms = TimeReadL(sensor.DevicePath());
  Report("simulated sensor", ms);
  return ms;
}
