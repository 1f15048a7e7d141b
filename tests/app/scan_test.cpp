// The bus scan on a simulated line with two sensors, in process.

#include "app/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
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
  // Address 0 reaches both sensors: their replies collide.
  const auto found = ScanBus(*link, {0, 9, 100}, [&](const TScanStep& s) { steps.push_back(s); });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].address, 3);
  EXPECT_EQ(found[0].serial_number, 1003);
  EXPECT_EQ(found[0].version, 0x0102);
  EXPECT_EQ(found[1].address, 7);
  EXPECT_EQ(found[1].serial_number, 1007);
  EXPECT_EQ(found[1].version, 0x0A05);

  ASSERT_EQ(steps.size(), 10u);
  for (const TScanStep& s : steps) {
    SCOPED_TRACE(int{s.address});
    EXPECT_EQ(s.found.has_value(), s.address == 3 || s.address == 7);
    // The collision is something on the line, unlike the silence elsewhere.
    EXPECT_EQ(s.failure.empty(), s.address != 0) << s.failure;
  }
  EXPECT_FALSE(link->IsOpen());
  // Link settings are the link's own again.
  EXPECT_EQ(link->GetReplyTimeout(), 200u);
  EXPECT_EQ(link->GetTimeoutLogLevel(), llError);

  // Each empty address leaves a debug line; only the collision is an error.
  const auto lines = log.Lines();
  const auto count = [&](const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_EQ(count("[D] Таймаут чтения"), 7);
  EXPECT_EQ(count("[E] Таймаут чтения"), 0);
  const auto errors = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("[E] "); });
  EXPECT_EQ(errors, 1) << ::testing::PrintToString(lines);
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
