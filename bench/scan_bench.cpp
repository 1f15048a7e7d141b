// A full bus scan with no sensor on the line: every address waits its whole
// reply wait, so the scan takes 247 waits; what lies above that is the link's
// own cost per address, which must stay under 1 ms. Then the same on a line
// that keeps the time of RS-485 at 9600 8N1, beside that line's floor for a
// silent address: the request's 8 bytes, the silence that ends it and the
// sensor's turnaround. A wait below it misses sensors, so last a sensor at the
// end of the range must be found on that line within the wait.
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
#include "sim/timed_line.h"

namespace {

constexpr int kTurnaroundMs = sim::SensorConfig{}.turnaround_ms;

struct TScanRun {
  double ms = 0;
  size_t found = 0;
};

// The range scanned on line, in process, as the command line's link does it.
TScanRun Scan(sim::SensorSim& line, const TScanRange& range) {
  line.StartInProcess();
  const auto link = MakeLink("/nonexistent/krt-n56-setup.ini");
  link->SetTransportOpener(line.Opener());
  link->SetPortName("COM1");
  const auto start = std::chrono::steady_clock::now();
  const auto found = ScanBus(*link, range, [](const TScanStep&) {});
  return {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      found.size()};
}

}  // namespace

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
    const TScanRange range{1, 247, wait_ms};
    const int addresses = range.to - range.from + 1;
    const double target_ms = addresses * (wait_ms + 1.0);
    const double floor_ms = sim::CharsMs(8 + sim::kFrameGapChars) + kTurnaroundMs;
    bool ok = true;
    for (const bool timed : {false, true}) {
      sim::SensorSim line{std::vector<sim::SensorConfig>{}};  // nobody plugged in
      line.SetWireTiming(timed, kTurnaroundMs);
      const TScanRun run = Scan(line, range);
      const double per_address = run.ms / addresses - wait_ms;
      const bool run_ok = run.ms <= target_ms && run.found == 0;
      ok = ok && run_ok;
      const std::string how = timed ? "wire timing" : "instant line";
      fmt::print("scan 1..247, wait {} ms, no sensor, {}: {:.1f} ms, {} found\n", wait_ms, how,
                 run.ms, run.found);
      fmt::print("scan_bench: {} total_ms={:.1f} target_ms={:.0f} overhead_per_address_ms={:.3f}",
                 how, run.ms, target_ms, per_address);
      if (timed)
        fmt::print(" line_floor_per_address_ms={:.1f} line_floor_ms={:.0f}", floor_ms,
                   floor_ms * addresses);
      fmt::print(" {}\n", run_ok ? "ok" : "over");
    }
    sim::SensorConfig last;
    last.address = range.to;
    last.wire_timing = true;
    sim::SensorSim line(last);
    const TScanRun found = Scan(line, {range.to, range.to, wait_ms});
    fmt::print("scan_bench: wire timing, a sensor at {} with a wait of {} ms: {}\n", int{range.to},
               wait_ms, found.found == 1 ? "found" : "missed");
    return ok && found.found == 1 ? 0 : 1;
  } catch (const Exception& e) {
    fmt::print(stderr, "scan_bench: {}\n", e.Message());
    return 1;
  }
}
