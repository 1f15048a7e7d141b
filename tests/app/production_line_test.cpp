// The production line against a simulated line of fresh sensors, in process.

#include "app/ops/production_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/modbus.h"
#include "sim/sensor_sim.h"
#include "sim_link.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A final line without a newline still counts, and a missing file counts 0.
size_t LineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Tests adjust line and budget_ms before calling Run, because Run starts the simulated line with
// those values.
class ProductionLineTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    journal = (dir_ / "krt-n56-journal.csv").string();
    // The sensor starts with no sensors plugged in, and Run adds the line's sensors.
    sensor.StartInProcess();
    link = SimLink(sensor);
    // Three sensors with serial numbers counting up from 500, as ExpectEachOnceInTurn checks, each
    // restarting 50 ms after its command.
    line.count = 3;
    line.first.serial_number = 500;
    line.first.restart_ms = 50;
    line.plug_ms = 100;
  }
  TLineSummary Run(uint8_t from, uint8_t to, TLineHooks hooks = {}) {
    // The test's own done hook is copied out before it is replaced, so it still runs after the
    // turn is recorded. Capturing hooks.done itself would make the new hook call itself.
    auto done = hooks.done;
    hooks.done = [&, done](const TLineTurn& t) {
      turns.push_back(t);
      if (done) done(t);
    };
    // Every trouble is recorded here, and any trouble hook the test set is replaced.
    hooks.trouble = [&](const std::string& failure) { troubles.push_back(failure); };
    // With count 0 the test plugs its sensors in itself and no line plan is started.
    if (line.count > 0) sensor.StartLine(line);
    return RunProductionLine(*link, {from, to, 20, journal, budget_ms}, hooks);
  }

  // The line's count sensors each configured once, to from, from + 1, … in turn.
  void ExpectEachOnceInTurn(const TLineSummary& summary, int count, int from) {
    EXPECT_EQ(summary.configured, count);
    EXPECT_EQ(summary.failed, 0);
    ASSERT_EQ(turns.size(), static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(turns[k].serial_number, 500 + k);
      EXPECT_EQ(turns[k].address, from + k);
      EXPECT_TRUE(turns[k].ok);
      EXPECT_EQ(turns[k].result, "настроен");
    }
  }

  sim::LinePlan line;
  uint32_t budget_ms = 5000;
  std::vector<std::string> troubles;
  std::string journal;
  sim::SensorSim sensor{std::vector<sim::SensorConfig>{}};
  std::unique_ptr<TModbus> link;
  std::vector<TLineTurn> turns;
};

TEST_F(ProductionLineTest, ConfiguresThreeSensorsOneAfterAnother) {
  ExpectEachOnceInTurn(Run(5, 7), 3, 5);
  EXPECT_EQ(LineCount(journal), 4u);  // the header and three records
  EXPECT_FALSE(link->IsOpen());
}

// A sensor that answers at its new address but reports another one is not
// configured, and the address it answers at is not given again.
TEST_F(ProductionLineTest, AnotherAddressReadBackIsAFailedTurnThatTakesTheAddress) {
  line.count = 2;
  // Both sensors answer at their new address but report 1. So both turns fail, and each takes its
  // own address: 5, then 6.
  line.first.fault = sim::Fault::kOldAddress;  // reports 1, the address it came with
  const TLineSummary summary = Run(5, 6);
  EXPECT_EQ(summary.configured, 0);
  EXPECT_EQ(summary.failed, 2);
  ASSERT_EQ(turns.size(), 2u);
  for (size_t k = 0; k < turns.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(turns[k].ok);
    EXPECT_EQ(turns[k].address, 5 + k);
    EXPECT_EQ(turns[k].result, "адрес не совпал: прочитан 1");
    EXPECT_EQ(turns[k].where, TLineWhere::kNewAddress);
  }
}

// The first sensor ignores one request right after it is found, so its turn at address 5 times
// out. The done hook then unplugs it. Serial 501 gets 5 and serial 502 gets 6: three turns, two
// configured.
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
  // What the advice is chosen by.
  ASSERT_TRUE(turns[0].failure);
  EXPECT_EQ(turns[0].failure->Kind(), FailureKind::kReadTimeout);
  // A turn that succeeds carries no failure.
  EXPECT_FALSE(turns[1].failure);
  EXPECT_EQ(turns[1].address, 5);
  EXPECT_EQ(turns[1].serial_number, 501);
  EXPECT_EQ(turns[2].address, 6);
  // The header and three records, the failed turn included.
  EXPECT_EQ(LineCount(journal), 4u);
}

TEST_F(ProductionLineTest, AStopEndsTheWaitWithTheSummary) {
  TLineHooks hooks;
  hooks.found = [&](int32_t) {};
  int waits = 0;
  hooks.waiting = [&] {
    // The stop comes at the second wait, after one sensor is configured. The run still returns its
    // summary instead of failing.
    if (++waits == 2) link->RequestStop();
  };
  const TLineSummary summary = Run(5, 9, hooks);
  EXPECT_EQ(summary.configured, 1);
  EXPECT_EQ(summary.failed, 0);
  // The stop stays set on the link until it is cleared.
  link->ClearStop();
}

TEST_F(ProductionLineTest, ASlowRestartIsWaitedForAndEachSensorConfiguredOnce) {
  // Longer than the ten read-back attempts of "Пуск" last.
  line.count = 2;
  // The sensor takes longer to come back than all the read-back attempts, yet the run must not
  // take it for a new sensor and configure it a second time.
  line.first.restart_ms = 2600;
  TLineHooks hooks;
  hooks.done = [&](const TLineTurn&) {
    if (turns.size() == 2) link->RequestStop();  // no third sensor comes
  };
  ExpectEachOnceInTurn(Run(20, 23, hooks), 2, 20);
}

// The sensor configured at 5 comes back at the second wait and is reported through again as (500,
// 5) instead of being configured. The fresh sensor 777 then gets 6, not 5.
TEST_F(ProductionLineTest, ASensorConfiguredInThisRunIsNotConfiguredAgain) {
  line.count = 1;
  TLineHooks hooks;
  int waits = 0;
  hooks.waiting = [&] {
    if (++waits != 2) return;
    // The technician plugs the sensor just configured in once more.
    sim::SensorConfig back;
    back.serial_number = 500;
    back.address = 5;
    sensor.Plug(back);
  };
  std::vector<std::pair<int32_t, uint8_t>> again;
  hooks.again = [&](int32_t serial, uint8_t address) {
    again.emplace_back(serial, address);
    sensor.Unplug(5);  // told so, takes it away and plugs in a fresh one
    sim::SensorConfig fresh;
    fresh.serial_number = 777;
    sensor.Plug(fresh);
  };
  hooks.done = [&](const TLineTurn&) {
    if (turns.size() == 2) link->RequestStop();
  };
  const TLineSummary summary = Run(5, 9, hooks);
  EXPECT_EQ(summary.configured, 2);
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[1].serial_number, 777);
  EXPECT_EQ(turns[1].address, 6);
  EXPECT_EQ(again, (std::vector<std::pair<int32_t, uint8_t>>{{500, 5}}));
}

// In each case the trouble at address 0 lasts about 400 ms: two sensors answering, or one sensor
// replying with an exception. It must be reported to trouble once, not at every attempt. Once the
// fixer clears it, the single sensor is configured.
TEST_F(ProductionLineTest, TroubleAtAddressZeroIsToldOnceAndWaitedOut) {
  struct Case {
    const char* what;
    std::vector<sim::SensorConfig> extra;  // plugged at address 0's side
    sim::Fault fault;
  };
  sim::SensorConfig second;
  second.serial_number = 900;
  second.address = 2;
  const Case cases[] = {
      {"two sensors", {second}, sim::Fault::kNone},
      {"exception", {}, sim::Fault::kException},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own simulated line, and the fixture's link is replaced to reach it.
    sim::SensorSim line_sensors{std::vector<sim::SensorConfig>{}};
    line_sensors.StartInProcess();
    link = SimLink(line_sensors);
    sim::SensorConfig first;
    first.fault = c.fault;
    line_sensors.Plug(first);
    for (const auto& e : c.extra) line_sensors.Plug(e);
    // Troubles and turns build up across cases, so they are emptied before each one.
    troubles.clear();
    turns.clear();
    line.count = 0;
    TLineHooks hooks;
    int waits = 0;
    hooks.waiting = [&] {
      // The stop comes only after the first wait, which follows the one configured sensor.
      if (++waits > 1) link->RequestStop();
    };
    std::thread fixer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      line_sensors.SetFault(sim::Fault::kNone);  // the first sensor only
      for (const auto& e : c.extra) line_sensors.Unplug(e.address);
    });
    Run(5, 5, hooks);
    fixer.join();
    EXPECT_EQ(troubles.size(), 1u);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_TRUE(turns[0].ok);
    link->ClearStop();
  }
}

}  // namespace
