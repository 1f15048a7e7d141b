// Time of one ReadL transaction against the simulated sensor: on peers of its
// own (a pseudo-terminal, then each kind of network line on 127.0.0.1), then
// on each port named (the sensor answering at once, krt-n56-sim
// --answer-at-once; ser2net in front of it, for one). On a terminal a read
// ends 20 ms after the last byte of the reply, so 20 ms is the floor; what
// lies above it is the link's and the simulator's overhead. A network line
// ends a reply at its own length: each is set against the terminal's figure.
// Where there are no peers of its own, the first port named is that figure.
// Last, the simulated sensor keeping the time of an RS-485 line at 9600 8N1
// (in process, on a terminal, on tcp://), set against that line's physical
// floor: the request's and the reply's characters and the silence after each.
// Usage: link_bench [port...]

#include <fmt/format.h>

#include "bench/link_timing.h"
#include "log/failure.h"
#include "log/log.h"
#include "sim/timed_line.h"

namespace {

constexpr double kFloorMs = 20;
// ReadL: 8 bytes out, 9 back; a read of one register gets 7.
const double kReadLFloorMs = sim::CharsMs(8 + 9 + 2 * sim::kFrameGapChars);
const double kOneRegisterFloorMs = sim::CharsMs(8 + 7 + 2 * sim::kFrameGapChars);

}  // namespace

int main(int argc, char** argv) {
  try {
    if (Log) Log->SetLevel(llDebug);  // as the window runs it: every frame logged
    std::vector<double> ms;
    std::vector<NamedTimes> others;
    if (HasLocalPeers() || argc < 2) {
      ms = TimeLocalPeers();
      others = TimeNetworkPeers();
    }
    for (int i = 1; i < argc; ++i) {
      others.push_back({argv[i], TimeReadL(argv[i])});
      Report(fmt::format("simulated sensor on {}", argv[i]), others.back().ms);
    }
    if (ms.empty()) {
      ms = others.front().ms;
      others.erase(others.begin());
    }
    fmt::print("link_bench: median_ms={:.3f} floor_ms={:.0f} overhead_ms={:.3f}\n", Median(ms),
               kFloorMs, Median(ms) - kFloorMs);
    for (const NamedTimes& run : others)
      fmt::print("link_bench: {} median_ms={:.3f} over_terminal_ms={:+.3f}\n", run.name,
                 Median(run.ms), Median(run.ms) - Median(ms));
    const std::vector<NamedTimes> timed = TimeWireTimedPeers();
    fmt::print(
        "link_bench: line floor at 9600 8N1: ReadL {:.1f} ms (8 + 9 bytes and two 3.5-character "
        "gaps), one register {:.1f} ms (8 + 7)\n",
        kReadLFloorMs, kOneRegisterFloorMs);
    for (const NamedTimes& run : timed)
      fmt::print(
          "link_bench: wire timing, {} median_ms={:.3f} line_floor_ms={:.1f} "
          "over_floor_ms={:+.3f}\n",
          run.name, Median(run.ms), kReadLFloorMs, Median(run.ms) - kReadLFloorMs);
    return 0;
  } catch (const Exception& e) {
    fmt::print(stderr, "link_bench: {}\n", e.Message());
    return 1;
  }
}
