// Time of one ReadL transaction against the simulated sensor: on peers of its
// own, or with a port name on the sensor behind that port (answering at once,
// krt-n56-sim --answer-at-once). A read ends 20 ms after the last byte of the
// reply, so 20 ms is the floor; what lies above it is the link's and the
// simulator's overhead.
// Usage: link_bench [port]

#include <fmt/format.h>

#include "bench/link_timing.h"
#include "log/failure.h"
#include "log/log.h"

namespace {

constexpr double kFloorMs = 20;

}  // namespace

int main(int argc, char** argv) {
  try {
    if (Log) Log->SetLevel(llDebug);  // as the window runs it: every frame logged
    std::vector<double> ms;
    if (argc > 1) {
      ms = TimeReadL(argv[1]);
      Report(fmt::format("simulated sensor on {}", argv[1]), ms);
    } else {
      ms = TimeLocalPeers();
    }
    fmt::print("link_bench: median_ms={:.3f} floor_ms={:.0f} overhead_ms={:.3f}\n", Median(ms),
               kFloorMs, Median(ms) - kFloorMs);
    return 0;
  } catch (const Exception& e) {
    fmt::print(stderr, "link_bench: {}\n", e.Message());
    return 1;
  }
}
