// The bus scan on a simulated line with two sensors, in process.

#include "app/ops/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

  // Each empty address leaves a debug line, and nothing is an error.
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[D] Таймаут чтения"), 7);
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
      // Late beyond the wait: not found, and its reply, which comes during the
      // next address's wait, spoils no other address.
      {"begins after the wait", {with(At(3, 1003, 1), sim::Fault::kLateReply, 500)}, {}, {}},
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

TEST_F(ScanTest, AStopEndsTheScan) {
  link->RequestStop();
  EXPECT_EQ(FailureOf([&] {
              ScanBus(*link, {1, 247, 100}, [&](const TScanStep& s) { steps.push_back(s); });
            }),
            "Принудительное завершение");
  EXPECT_TRUE(steps.empty());
}

}  // namespace
