// A full bus scan 1..247 in process: with no sensor, every address waits its
// whole reply wait, and what lies above that is the link's own cost per
// address (target: under 1 ms); with --sensors, three quick sensors and one
// that answers after 80 ms, all of which must be found. With --wait auto (the
// default) the wait follows the line, and the time is set beside the physical
// floor of the sweep at 9600 8N1: per address the 8 request bytes, the 3.5
// characters that end them and the sensor's turnaround (--turnaround-ms,
// 3 by default: what a wire-timed line would show), plus the replies' bytes of
// the sensors found.
// --wire-timing makes the simulated line keep the time of RS-485 at 9600 8N1
// (each byte 1.04 ms, the reply after the turnaround), where the floor is real.
// --pty puts the simulator on a pseudo-terminal, which the link opens as a
// serial port, instead of the in-process line.
// Run by hand: bin/scan_bench [--wait MS|auto] [--sensors] [--wire-timing]
//              [--turnaround-ms N] [--pty]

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

namespace {

std::vector<sim::SensorConfig> Sensors() {
  std::vector<sim::SensorConfig> sensors(4);
  const uint8_t addresses[] = {10, 100, 200, 150};
  for (size_t k = 0; k < sensors.size(); ++k) sensors[k].address = addresses[k];
  sensors[3].fault = sim::Fault::kLateReply;
  sensors[3].late_ms = 80;
  return sensors;
}

// The floor in ms: every address asked once, each sensor found read twice more
// (its serial number: 9 reply bytes, its version: 7), a slow one 80 ms a time.
double FloorMs(int addresses, double turnaround_ms, bool sensors) {
  const double byte = 10 / 9.6;  // 10 bits at 9600 bit/s
  const double ask = 8 * byte + 3.5 * byte + turnaround_ms;
  double ms = addresses * ask;
  if (sensors)
    for (int late : {0, 0, 0, 80})
      ms += (7 + 3.5) * byte + 2 * ask + (9 + 7 + 2 * 3.5) * byte + 3 * late;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t wait_ms = kAutoWait;
  bool with_sensors = false;
  bool wire_timing = false;
  bool pty = false;
  int turnaround_ms = sim::SensorConfig{}.turnaround_ms;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
      ++i;
      wait_ms = std::strcmp(argv[i], "auto") == 0
                    ? kAutoWait
                    : static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--sensors") == 0) {
      with_sensors = true;
    } else if (std::strcmp(argv[i], "--wire-timing") == 0) {
      wire_timing = true;
    } else if (std::strcmp(argv[i], "--pty") == 0) {
      pty = true;
    } else if (std::strcmp(argv[i], "--turnaround-ms") == 0 && i + 1 < argc) {
      turnaround_ms = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
    } else {
      fmt::print(stderr,
                 "usage: scan_bench [--wait MS|auto] [--sensors] [--wire-timing] "
                 "[--turnaround-ms N] [--pty]\n");
      return 2;
    }
  }
  try {
    StartDebugLog();  // as the command line runs it: every frame and time-out logged
    sim::SensorSim line{with_sensors ? Sensors() : std::vector<sim::SensorConfig>{}};
    line.SetWireTiming(wire_timing, turnaround_ms);
    const auto link = MakeLink("/nonexistent/krt-n56-setup.ini");
    if (pty) {
#ifdef _WIN32
      fmt::print(stderr, "scan_bench: --pty needs pseudo-terminals (POSIX)\n");
      return 2;
#else
      line.Start();
      link->SetPortName(line.DevicePath());
#endif
    } else {
      line.StartInProcess();
      link->SetTransportOpener(line.Opener());
      link->SetPortName("COM1");
    }

    const TScanRange range{1, 247, wait_ms};
    const auto start = std::chrono::steady_clock::now();
    const auto found = ScanBus(*link, range, [](const TScanStep&) {});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int addresses = range.to - range.from + 1;
    const size_t expected = with_sensors ? 4 : 0;
    fmt::print("scan 1..247, wait {}, {} sensors, {}{}: {:.1f} ms, {} found\n",
               wait_ms == kAutoWait ? std::string("auto") : std::to_string(wait_ms) + " ms",
               expected, pty ? "pseudo-terminal, " : "",
               wire_timing ? "wire timing" : "instant line", ms, found.size());
    if (wait_ms == kAutoWait) {
      const double floor = FloorMs(addresses, turnaround_ms, with_sensors);
      fmt::print(
          "scan_bench: total_ms={:.1f} floor_ms={:.1f} (turnaround {} ms) ratio={:.2f} "
          "(target 1.25 on a wire-timed line)\n",
          ms, floor, turnaround_ms, ms / floor);
      return found.size() == expected ? 0 : 1;
    }
    const double target_ms = addresses * (wait_ms + 1.0);
    const double per_address = ms / addresses - wait_ms;
    fmt::print("scan_bench: total_ms={:.1f} target_ms={:.0f} overhead_per_address_ms={:.3f} {}\n",
               ms, target_ms, per_address, ms <= target_ms ? "ok" : "over");
    return ms <= target_ms && found.size() == expected ? 0 : 1;
  } catch (const Exception& e) {
    fmt::print(stderr, "scan_bench: {}\n", e.Message());
    return 1;
  }
}
