// The production line against a simulated line of fresh sensors, in process.

#include "app/production_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/modbus.h"
#include "platform/exe_path.h"
#include "sim/sensor_sim.h"
#include "sim_link.h"

namespace {

namespace fs = std::filesystem;

size_t LineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

class ProductionLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctest runs the cases side by side: a journal of each case's own.
    journal = platform::ExecutableDir() + "production_line_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
    fs::remove(journal);
    sensor.StartInProcess();
    link = SimLink(sensor);
    sim::LinePlan line;
    line.count = 3;
    line.first.serial_number = 500;
    line.first.restart_ms = 50;
    line.plug_ms = 100;
    sensor.StartLine(line);
  }
  void TearDown() override { fs::remove(journal); }

  TLineSummary Run(uint8_t from, uint8_t to, TLineHooks hooks = {}) {
    auto done = hooks.done;
    hooks.done = [&, done](const TLineTurn& t) {
      turns.push_back(t);
      if (done) done(t);
    };
    return RunProductionLine(*link, {from, to, 20, journal}, hooks);
  }

  std::string journal;
  sim::SensorSim sensor{std::vector<sim::SensorConfig>{}};
  std::unique_ptr<TModbus> link;
  std::vector<TLineTurn> turns;
};

TEST_F(ProductionLineTest, ConfiguresThreeSensorsOneAfterAnother) {
  const TLineSummary summary = Run(5, 7);
  EXPECT_EQ(summary.configured, 3);
  EXPECT_EQ(summary.failed, 0);
  ASSERT_EQ(turns.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(turns[k].serial_number, 500 + k);
    EXPECT_EQ(turns[k].address, 5 + k);
    EXPECT_TRUE(turns[k].ok);
    EXPECT_EQ(turns[k].result, "ok");
  }
  EXPECT_EQ(LineCount(journal), 4u);  // the header and three records
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(ProductionLineTest, AFailedSensorLeavesItsAddressToTheNext) {
  int found = 0;
  TLineHooks hooks;
  // The first sensor falls silent once found; the technician takes it away.
  hooks.found = [&](int32_t) {
    if (++found == 1) sensor.IgnoreNext(1);
  };
  hooks.done = [&](const TLineTurn& t) {
    if (!t.ok) sensor.Unplug(1);
  };
  const TLineSummary summary = Run(5, 6, hooks);
  EXPECT_EQ(summary.configured, 2);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].address, 5);
  EXPECT_EQ(turns[0].result, "Таймаут чтения");
  EXPECT_EQ(turns[1].address, 5);
  EXPECT_EQ(turns[1].serial_number, 501);
  EXPECT_EQ(turns[2].address, 6);
  EXPECT_EQ(LineCount(journal), 4u);
}

TEST_F(ProductionLineTest, AStopEndsTheWaitWithTheSummary) {
  TLineHooks hooks;
  hooks.found = [&](int32_t) {};
  int waits = 0;
  hooks.waiting = [&] {
    if (++waits == 2) link->RequestStop();
  };
  const TLineSummary summary = Run(5, 9, hooks);
  EXPECT_EQ(summary.configured, 1);
  EXPECT_EQ(summary.failed, 0);
  link->ClearStop();
}

}  // namespace
