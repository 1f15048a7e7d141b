// A full bus scan with no sensor on the line: every address waits its whole
// reply wait, so the scan takes 247 waits; what lies above that is the link's
// own cost per address, which must stay under 1 ms.
// Run by hand: bin/scan_bench [--wait MS]

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ops/scan.h"
#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "sim/sensor_sim.h"

int main(int argc, char** argv) {
  uint32_t wait_ms = 100;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
      wait_ms = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      fmt::print(stderr, "usage: scan_bench [--wait MS]\n");
      return 2;
    }
  }
  try {
    StartDebugLog();  // as the command line runs it: every frame and time-out logged
    sim::SensorSim line{std::vector<sim::SensorConfig>{}};  // nobody plugged in
    line.StartInProcess();
    const auto link = MakeLink("/nonexistent/krt-n56-setup.ini");
    link->SetTransportOpener(line.Opener());
    link->SetPortName("COM1");

    const TScanRange range{1, 247, wait_ms};
    const auto start = std::chrono::steady_clock::now();
    const auto found = ScanBus(*link, range, [](const TScanStep&) {});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int addresses = range.to - range.from + 1;
    const double target_ms = addresses * (wait_ms + 1.0);
    const double per_address = ms / addresses - wait_ms;
    fmt::print("scan 1..247, wait {} ms, no sensor: {:.1f} ms, {} found\n", wait_ms, ms,
               found.size());
    fmt::print("scan_bench: total_ms={:.1f} target_ms={:.0f} overhead_per_address_ms={:.3f} {}\n",
               ms, target_ms, per_address, ms <= target_ms ? "ok" : "over");
    return ms <= target_ms && found.empty() ? 0 : 1;
  } catch (const Exception& e) {
    fmt::print(stderr, "scan_bench: {}\n", e.Message());
    return 1;
  }
}
