// An inventory of many lines at once against one of them alone, in one run:
// N network lines of the simulated sensor in process (three sensors each),
// then P pseudo-terminal lines, then both kinds together; the whole range
// 1..247 with the wait that follows the line. Prints each time, their ratio
// (target: at most 1.1), the log lines lost (target: 0) and the peak memory
// of the process (the simulators' own included). --wire-timing: every
// simulated line keeps the time of RS-485 at 9600 8N1 (each byte 1.04 ms, the
// reply 3 ms after the request), as krt-n56-sim --wire-timing does.
// Run by hand: bin/inventory_bench [--lines N] [--pty P] [--wire-timing]

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ops/inventory.h"
#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "log/log.h"
#include "sim/sensor_sim.h"

namespace {

std::vector<sim::SensorConfig> ThreeSensors(int line) {
  std::vector<sim::SensorConfig> sensors(3);
  const uint8_t addresses[] = {10, 100, 200};
  for (size_t k = 0; k < sensors.size(); ++k) {
    sensors[k].address = addresses[k];
    sensors[k].serial_number = line * 10 + static_cast<int32_t>(k);
  }
  return sensors;
}

struct Run {
  double seconds = 0;
  size_t sensors = 0;
  size_t failed_lines = 0;
};

Run Inventory(const std::vector<std::string>& lines) {
  const auto start = std::chrono::steady_clock::now();
  TInventory inventory(lines, {}, [] { return MakeLink("/nonexistent/krt-n56-setup.ini"); });
  inventory.Start();
  while (!inventory.WaitDone(100)) {
  }
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TInventoryLineResult result;
  while (inventory.TakeNext(result)) {
    run.sensors += static_cast<size_t>(result.summary.sensors);
    if (!result.summary.failure.empty()) ++run.failed_lines;
  }
  return run;
}

// The process's peak resident memory in KiB, as Linux counts it.
long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return -1;
}

// All lines at once against the first alone; true when within the target.
bool Compare(const char* what, const std::vector<std::string>& lines) {
  const Run one = Inventory({lines.front()});
  const Run all = Inventory(lines);
  const double ratio = all.seconds / one.seconds;
  fmt::print(
      "{}: one line {:.2f} s ({} sensors); {} lines at once {:.2f} s ({} sensors, {} failed); "
      "ratio {:.2f} (target 1.10) {}\n",
      what, one.seconds, one.sensors, lines.size(), all.seconds, all.sensors, all.failed_lines,
      ratio, ratio <= 1.1 ? "ok" : "over");
  return ratio <= 1.1 && all.sensors == 3 * lines.size() && all.failed_lines == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int network_lines = 50;
  int pty_lines = 8;
  bool wire_timing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc) {
      network_lines = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--pty") == 0 && i + 1 < argc) {
      pty_lines = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--wire-timing") == 0) {
      wire_timing = true;
    } else {
      fmt::print(stderr, "usage: inventory_bench [--lines N] [--pty P] [--wire-timing]\n");
      return 2;
    }
  }
  StartDebugLog();  // as the command line runs it: every frame of every line logged
  fmt::print("inventory_bench: {}\n",
             wire_timing ? "wire timing (9600 8N1, turnaround 3 ms)" : "instant lines");
  bool ok = true;
  std::vector<std::unique_ptr<sim::SensorSim>> sims;
  const auto start = [&](int k, bool pty) {
    sims.push_back(std::make_unique<sim::SensorSim>(ThreeSensors(k)));
    sims.back()->SetWireTiming(wire_timing, 3);
    if (pty)
      sims.back()->Start();
    else
      sims.back()->StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
    return sims.back()->DevicePath();
  };
  std::vector<std::string> network, ptys;
  for (int k = 0; k < network_lines; ++k) network.push_back(start(k, false));
  for (int k = 0; k < pty_lines; ++k) ptys.push_back(start(network_lines + k, true));
  if (!network.empty()) ok = Compare("network", network) && ok;
  if (!ptys.empty()) ok = Compare("pseudo-terminal", ptys) && ok;
  if (!network.empty() && !ptys.empty()) {
    std::vector<std::string> both = network;
    both.insert(both.end(), ptys.begin(), ptys.end());
    ok = Compare("both kinds", both) && ok;
  }
  const uint64_t lost = Log->LostLines();
  fmt::print("inventory_bench: log lines lost {} (target 0); peak memory {} KiB\n", lost,
             PeakKib());
  return ok && lost == 0 ? 0 : 1;
}
