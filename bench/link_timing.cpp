/*
 * Times ReadL transactions back to back on one link and summarises them. Median and Report both
 * need the sorted, nonempty vector that TimeReadL returns. TimeWireTimedInProcess combines the two
 * against a sensor in process.
 */
#include "bench/link_timing.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "device/modbus.h"
#include "log/failure.h"
#include "sim/sensor_sim.h"

namespace {

constexpr int kTransactions = 200;

}  // namespace

std::vector<double> TimeReadL(const std::string& path, TransportOpener opener) {
  TModbus link;
  // Without an opener the link keeps whatever opener it has by default.
  if (opener) link.SetTransportOpener(std::move(opener));
  link.SetParity(0);
  link.SetPortName(path);
  link.Open();
  std::vector<double> ms;
  ms.reserve(kTransactions);
  for (int i = 0; i < kTransactions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    double l = 0;
    try {
      // The value read is discarded; only the time of the exchange matters.
      link.ReadL(l);
    } catch (const Exception&) {
      // A thread of the simulator held up on a loaded machine breaks a reply
      // as a stalling converter would: counted out, not the end of the run.
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  link.Close();
  if (ms.empty()) RaiseLogError("no ReadL on " + path + " succeeded");
  std::sort(ms.begin(), ms.end());
  return ms;
}

double Median(const std::vector<double>& ms) {
  // The upper median: of 4 times it takes index 2, the third smallest.
  return ms[ms.size() / 2];
}

void Report(const std::string& what, const std::vector<double>& ms) {
  // Percentiles are indexes into the sorted times: with 200 successes p95 is ms[190]. "x{} of {}"
  // shows the successes out of the attempts.
  fmt::print("{}: ReadL x{} of {}: min {:.3f} ms, median {:.3f} ms, p95 {:.3f} ms, max {:.3f} ms\n",
             what, ms.size(), kTransactions, ms.front(), Median(ms), ms[ms.size() * 95 / 100],
             ms.back());
}

NamedTimes TimeWireTimedInProcess() {
  sim::SensorConfig config;
  config.wire_timing = true;
  sim::SensorSim sensor(config);
  sensor.StartInProcess();
  // COM1 is only a name here; the sensor's opener serves it.
  NamedTimes run{"in process", TimeReadL("COM1", sensor.Opener())};
  Report("simulated sensor in process, wire timing", run.ms);
  return run;
}
