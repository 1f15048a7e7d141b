// The bus scan on a simulated line with two sensors, in process.

#include "app/ops/scan.h"

#include "app/ops/line_turnaround.h"
#include "app/ops/reply_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/modbus.h"
#include "sim/sensor_sim.h"
#include "sim_link.h"
#include "tests/support/failure_of.h"
#include "tests/support/log_capture.h"

namespace {

sim::SensorConfig At(uint8_t address, int32_t serial, uint16_t version) {
  sim::SensorConfig c;
  c.address = address;
  c.serial_number = serial;
  c.version = version;
  return c;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor.StartInProcess();
    link = SimLink(sensor);
  }

  sim::SensorSim sensor{std::vector{At(3, 1003, 0x0102), At(7, 1007, 0x0A05)}};
  std::unique_ptr<TModbus> link;
  std::vector<TScanStep> steps;
};

TEST_F(ScanTest, FindsBothSensorsAndNothingElse) {
  LogCapture log("scan");
  // Address 0 reaches both sensors: it is never asked.
  const auto found = ScanBus(*link, {0, 9, 100}, [&](const TScanStep& s) { steps.push_back(s); });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].address, 3);
  EXPECT_EQ(found[0].serial_number, 1003);
  EXPECT_EQ(found[0].version, 0x0102);
  EXPECT_EQ(found[1].address, 7);
  EXPECT_EQ(found[1].serial_number, 1007);
  EXPECT_EQ(found[1].version, 0x0A05);

  ASSERT_EQ(steps.size(), 9u);
  for (const TScanStep& s : steps) {
    SCOPED_TRACE(int{s.address});
    EXPECT_NE(s.address, 0);
    EXPECT_EQ(s.found.has_value(), s.address == 3 || s.address == 7);
    EXPECT_EQ(s.failure, "");
  }
  EXPECT_FALSE(link->IsOpen());
  // Link settings are the link's own again.
  EXPECT_EQ(link->GetReplyTimeout(), 200u);
  EXPECT_EQ(link->GetTimeoutLogLevel(), llError);

  // Each empty address leaves a debug line, and so does the listening for late
  // replies after the last one; nothing is an error.
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[D] Таймаут чтения"), 7 + 1);
  const auto errors = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("[E] "); });
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(lines);
}

// Lines as they really are: replies that begin late, come in parts or collide.
TEST(ScanLineTest, ReadsTheBusAsItIs) {
  const auto with = [](sim::SensorConfig c, sim::Fault fault, int late_ms = 0) {
    c.fault = fault;
    c.late_ms = late_ms;
    return c;
  };
  struct Case {
    const char* what;
    std::vector<sim::SensorConfig> sensors;
    std::vector<uint8_t> found;
    std::vector<std::pair<uint8_t, std::string>> failures;  // a collision as ""
  };
  const Case cases[] = {
      // The wait (300 ms) is the time a reply has to begin in; the margins are
      // wide so that a busy machine cannot move a reply across it.
      {"begins late within the wait", {with(At(3, 1003, 1), sim::Fault::kLateReply, 80)}, {3}, {}},
      // Late beyond the wait: its reply, which comes during the next address's
      // wait, names it and spoils no other address; asked again, it is found.
      {"begins after the wait", {with(At(3, 1003, 1), sim::Fault::kLateReply, 500)}, {3}, {}},
      {"split replies",
       {with(At(2, 1002, 1), sim::Fault::kSplitReply),
        with(At(5, 1005, 1), sim::Fault::kSplitReply)},
       {2, 5},
       {}},
      {"one address twice", {At(4, 1004, 1), At(4, 2004, 1)}, {}, {{4, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SensorSim sensors{c.sensors};
    sensors.StartInProcess();
    const auto link = SimLink(sensors);
    std::vector<uint8_t> found;
    std::vector<std::pair<uint8_t, std::string>> failures;
    ScanBus(*link, {1, 5, 300}, [&](const TScanStep& s) {
      if (s.found) found.push_back(s.address);
      if (s.collision || !s.failure.empty()) failures.emplace_back(s.address, s.failure);
    });
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(failures, c.failures);
  }
}

// The wait that follows the line: whatever it comes to on this machine, a
// sensor slower than it is found by its late reply, within the range and
// after its last address, among sensors that answer at once. (The simulated
// line is deaf while a slow sensor thinks, so no quick one is asked then.)
TEST(ScanAutoWaitTest, FindsASlowSensorAmongQuickOnes) {
  const auto slow = [](sim::SensorConfig c) {
    c.fault = sim::Fault::kLateReply;
    c.late_ms = 80;
    return c;
  };
  sim::SensorSim sensors{
      std::vector{At(2, 1002, 1), slow(At(4, 1004, 1)), At(14, 1014, 1), slow(At(20, 1020, 1))}};
  sensors.StartInProcess();
  const auto link = SimLink(sensors);
  std::vector<uint8_t> found;
  std::vector<std::string> failures;
  const TScanRange range{1, 20, kAutoWait, true};
  const auto sensors_found = ScanBus(*link, range, [&](const TScanStep& s) {
    if (s.found) found.push_back(s.address);
    if (!s.failure.empty()) failures.push_back(s.failure);
  });
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<uint8_t>{2, 4, 14, 20}));
  EXPECT_EQ(failures, std::vector<std::string>{});
  ASSERT_EQ(sensors_found.size(), 4u);
  for (const TScanFind& f : sensors_found) {
    SCOPED_TRACE(int{f.address});
    EXPECT_EQ(f.serial_number, 1000 + f.address);
    EXPECT_DOUBLE_EQ(f.l, 12.5);  // the values asked for come in the same pass
  }
}

// The request (8 characters) is inside the wait, which is never shorter than
// the least a sensor needs: the request, 3.5 characters of silence, the
// reply's first character (13.0 ms) and the margin.
TEST(ReplyWaitTest, FollowsTheTurnaroundTheLineShows) {
  using namespace reply_wait;
  struct Case {
    const char* what;
    std::optional<uint32_t> turnaround_us;
    uint32_t wait_ms;
  };
  const Case cases[] = {
      {"nothing seen yet: the least a sensor needs", std::nullopt, 16},
      {"quicker than any sensor: a line without its timing", 200, 16},
      {"the wire-timed simulator at 3 ms", 5300, 16},
      {"a sensor 3 ms after the silence", 7700, 19},
      {"a device server's 20 ms more", 25000, 38},
      {"a line of slow sensors", 80000, 100},
      {"never beyond a command's own wait", 900000, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t wait = WaitMs(c.turnaround_us);
    EXPECT_EQ(wait, c.wait_ms);
    // A sensor at this turnaround has its first byte in within the wait.
    const uint32_t needs_us =
        kRequestUs + std::max(c.turnaround_us.value_or(0), kLeastTurnaroundUs);
    EXPECT_GE(wait * 1000, std::min(needs_us, kMaxMs * 1000));
  }
}

// The link's health counts give the turnaround from the request's last byte:
// on a line that keeps the time of RS-485 and a sensor 30 ms after it, never
// less (whatever this machine's speed: a late wake-up only adds). Taking the
// request's 8 characters out where the counts no longer hold them would bring
// it 8 ms below.
TEST(LineTurnaroundTest, IsTheTimeFromTheRequestsLastByte) {
  sim::SensorSim sensor{At(3, 1003, 1)};
  sensor.SetWireTiming(true, 30);
  sensor.StartInProcess();
  const auto link = SimLink(sensor);
  link->SetAddress(3);
  EXPECT_EQ(LineTurnaroundUs(*link), std::nullopt);
  link->Open();
  for (int k = 0; k < 5; ++k) {
    uint8_t address = 0;
    link->ReadAddr(address);
  }
  const std::optional<uint32_t> turnaround = LineTurnaroundUs(*link);
  ASSERT_TRUE(turnaround.has_value());
  // 30 ms and the reply's first character (1 ms); a little below for the
  // moment between the request's write and the link's clock.
  EXPECT_GE(*turnaround, 28000u);
  link->Close();
}

TEST_F(ScanTest, AStopEndsTheScan) {
  link->RequestStop();
  EXPECT_EQ(FailureOf([&] {
              ScanBus(*link, {1, 247, 100}, [&](const TScanStep& s) { steps.push_back(s); });
            }),
            "Принудительное завершение");
  EXPECT_TRUE(steps.empty());
}

}  // namespace
