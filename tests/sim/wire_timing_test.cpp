// The simulated sensor keeping the time of an RS-485 line at 9600 8N1: each
// byte takes its character time, a reply waits for its turnaround. Only lower
// bounds are checked: a busy machine makes things later, never earlier.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "sim/sensor_sim.h"
#include "sim/timed_line.h"
#include "tests/support/frames.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TimingCase {
  const char* name;
  bool answer_at_once;
  bool echo;
  int turnaround_ms;
};

TEST(WireTiming, EachByteTakesItsCharacterTimeAndTheReplyItsTurnaround) {
  const Bytes request = WithCrc({1, 3, 0, 2, 0, 2});         // ReadL
  const Bytes reply = WithCrc({1, 3, 4, 0x41, 0x48, 0, 0});  // 12.5
  const TimingCase cases[] = {
      // Ended by the silence of 3.5 characters, which outlasts no turnaround.
      {"by silence", false, false, 0},
      {"at once, after the turnaround", true, false, 7},
      {"echoed as it goes by", true, true, 7},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SensorConfig config;
    config.answer_at_once = c.answer_at_once;
    config.echo = c.echo;
    config.wire_timing = true;
    config.turnaround_ms = c.turnaround_ms;
    sim::SensorSim sensor(config);
    sensor.StartInProcess();
    const auto line = sensor.Opener()("COM1");

    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(line->Send(request.data(), request.size(), platform::kInvalidHandle, 1000),
              TransportResult::kDone);
    Bytes got;
    std::vector<double> at_ms;  // when each byte came, from the request's sending
    const size_t expected = (c.echo ? request.size() : 0) + reply.size();
    while (got.size() < expected) {
      uint8_t byte = 0;
      size_t n = 0;
      ASSERT_EQ(line->Receive(&byte, 1, n, platform::kInvalidHandle, 2000, 20),
                TransportResult::kDone);
      got.push_back(byte);
      at_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }

    size_t first = 0;
    if (c.echo) {
      // The echo is the request going by: all in once its last character is.
      EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), request);
      EXPECT_GE(at_ms.front(), sim::CharsMs(8));
      first = request.size();
    }
    EXPECT_EQ(Bytes(got.begin() + static_cast<long>(first), got.end()), reply);
    const double reply_starts =
        std::max(sim::CharsMs(8) + c.turnaround_ms,
                 sim::CharsMs(8 + (c.answer_at_once ? 0 : sim::kFrameGapChars)));
    for (size_t k = 0; k < reply.size(); ++k)
      EXPECT_GE(at_ms[first + k], reply_starts + sim::CharsMs(static_cast<double>(k + 1)))
          << "byte " << k;
  }
}

}  // namespace
