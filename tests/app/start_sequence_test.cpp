// "Пуск" against the simulated sensor on a pseudo-terminal.

#include "app/ops/start_sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"

namespace {

constexpr uint8_t kOldAddress = 7;
constexpr uint8_t kNewAddress = 5;

using Rows = std::vector<std::pair<TRow, std::string>>;

const Rows kAllRows = {{kRowL, "12.500"}, {kRowT, "21.0"},    {kRowVer, "10.5"},
                       {kRowSN, "-2"},    {kRowOldAddr, "7"}, {kRowNewAddr, "5"}};

class StartSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SensorConfig config;
    config.address = kOldAddress;
    config.displacement = 12.5f;
    config.temperature = 21.0f;
    config.version = 0x0A05;
    config.serial_number = -2;
    config.restart_ms = 0;  // back at once: the attempts that fail are the ones ignored
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    // The link both front ends make; no settings file, every port name on the sensor.
    link = MakeLink("/nonexistent/krt-n56-setup.ini");
    link->SetTransportOpener(sensor->Opener());
    link->SetPortName("COM1");
  }

  // Runs the sequence; after_row, if set, acts on the sensor once a row is reported.
  std::string Run(const std::function<void(TRow)>& after_row = {}) {
    return FailureOf([&] {
      result = RunStartSequence(*link, kNewAddress, [&](TRow row, const std::string& text) {
        rows.emplace_back(row, text);
        if (after_row) after_row(row);
      });
    });
  }

  // How many requests went to the new address: the read-back attempts.
  size_t ReadBackAttempts() const {
    size_t count = 0;
    for (const auto& frame : sensor->Requests()) count += frame[0] == kNewAddress;
    return count;
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TModbus> link;
  Rows rows;
  TReadings result;
};

TEST_F(StartSequenceTest, ReadsEverythingReaddressesAndReadsBack) {
  EXPECT_EQ(Run(), kNoFailure);
  EXPECT_EQ(rows, kAllRows);
  EXPECT_EQ(result.l, 12.5);
  EXPECT_EQ(result.t, 21.0);
  EXPECT_EQ(result.version, 0x0A05);
  EXPECT_EQ(result.serial_number, -2);
  EXPECT_EQ(result.old_address, kOldAddress);
  EXPECT_EQ(result.new_address, kNewAddress);

  // Everything up to the restart went to address 0, the read-back to the new one.
  const auto requests = sensor->Requests();
  ASSERT_EQ(requests.size(), 9u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(requests[i][0], 0) << i;
  EXPECT_EQ(requests[8][0], kNewAddress);
  EXPECT_EQ(sensor->GetCounters().restarts, 1u);
  EXPECT_EQ(sensor->Address(), kNewAddress);
  EXPECT_EQ(link->GetAddress(), kNewAddress);
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(StartSequenceTest, ReadBackAttemptsUntilTheSensorAnswers) {
  struct Case {
    int ignored;  // requests the sensor leaves unanswered after its restart
    size_t attempts;
    const char* row5;
  } cases[] = {{2, 3, "5"}, {9, 10, "5"}, {10, 10, ""}};
  for (const auto& c : cases) {
    SetUp();
    rows.clear();
    sensor->IgnoreAfterRestart(c.ignored);
    EXPECT_EQ(Run(), kNoFailure) << c.ignored;
    EXPECT_EQ(ReadBackAttempts(), c.attempts) << c.ignored;
    ASSERT_EQ(rows.size(), 6u) << c.ignored;
    EXPECT_EQ(rows.back(), std::make_pair(kRowNewAddr, std::string(c.row5))) << c.ignored;
    EXPECT_EQ(result.new_address.has_value(), *c.row5 != '\0') << c.ignored;
    EXPECT_FALSE(link->IsOpen()) << c.ignored;
  }
}

TEST_F(StartSequenceTest, AFailureEndsItWithTheRowsSoFar) {
  struct Case {
    const char* what;
    TRow silent_after;  // the request after this row goes unanswered
    size_t rows;
  } cases[] = {
      {"temperature", kRowL, 1},
      {"re-addressing", kRowOldAddr, 5},
  };
  for (const auto& c : cases) {
    SetUp();
    rows.clear();
    EXPECT_EQ(Run([&](TRow row) {
                if (row == c.silent_after) sensor->IgnoreNext(1);
              }),
              "Таймаут чтения")
        << c.what;
    EXPECT_EQ(rows, Rows(kAllRows.begin(), kAllRows.begin() + c.rows)) << c.what;
    EXPECT_EQ(sensor->GetCounters().restarts, 0u) << c.what;
    EXPECT_EQ(sensor->Address(), kOldAddress) << c.what;
    EXPECT_FALSE(link->IsOpen()) << c.what;
  }
}

TEST_F(StartSequenceTest, AStopIsNeverDroppedByTheReadBack) {
  link->SetAddress(kNewAddress);
  link->Open();
  link->RequestStop();
  // Dropped like any failure, it would make ten attempts that each fail at once.
  EXPECT_EQ(FailureOf([&] { ReadAddressBack(*link); }), "Принудительное завершение");
  link->ClearStop();
  link->Close();
}

}  // namespace
