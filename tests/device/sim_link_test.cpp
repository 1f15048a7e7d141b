// The link against the simulated sensor over the in-process wire: every
// command, every way the sensor can misbehave, and the stop event.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "default_readings.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"

namespace {

class SimLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor.SetRestartMs(50);
    sensor.StartInProcess();
    link.SetTransportOpener(sensor.Opener());
    link.SetParity(0);
    link.SetPortName("COM1");
    link.Open();
  }

  sim::SensorSim sensor;
  TModbus link;
};

TEST_F(SimLinkTest, EveryCommand) {
  ExpectDefaultReadings(link);
  uint8_t address = 0;

  link.WriteAddr(5);
  EXPECT_EQ(link.GetAddress(), 1);  // the link keeps the old one
  link.SaveSettings();
  // The sensor restarts without a reply.
  EXPECT_EQ(FailureOf([&] { link.Reboot(); }), "Таймаут чтения");
  EXPECT_EQ(link.GetErrorCode(), 2);
  for (auto start = std::chrono::steady_clock::now();
       sensor.Restarting() &&
       std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  link.SetAddress(5);
  link.ReadAddr(address);
  EXPECT_EQ(address, 5);
  link.SetAddress(0);  // everyone answers 0
  link.ReadAddr(address);
  EXPECT_EQ(address, 5);
}

TEST_F(SimLinkTest, StopEndsEveryWaitOfTheLink) {
  sensor.SetFault(sim::Fault::kSilent);
  link.RequestStop();
  double l = -1;
  EXPECT_EQ(FailureOf([&] { link.ReadL(l); }), "Принудительное завершение");
  link.ClearStop();
  EXPECT_EQ(FailureOf([&] { link.ReadL(l); }), "Таймаут чтения");

  // A receive with no end in sight ends when another thread stops the link.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    link.RequestStop();
  });
  uint8_t buffer[8];
  uint32_t count = 0;
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 600000); }),
            "Принудительное завершение");
  stopper.join();
  EXPECT_EQ(l, -1);
}

TEST_F(SimLinkTest, Faults) {
  const struct {
    sim::Fault fault;
    const char* failure;
    int32_t code;
  } cases[] = {
      {sim::Fault::kFunction4, "(no failure)", 0},
      {sim::Fault::kSilent, "Таймаут чтения", 2},
      {sim::Fault::kLateReply, "Таймаут чтения", 2},
      {sim::Fault::kException, "Ошибка данных", 1},
      {sim::Fault::kBadCrc, "Ошибка CRC", 1},
      {sim::Fault::kWrongAddress, "Неверный адрес", 1},
      {sim::Fault::kGarbage, "Неверный адрес", 1},
      {sim::Fault::kSplitReply, "Ошибка пакета", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    sensor.SetFault(c.fault);
    const uint64_t replies = sensor.GetCounters().replies;
    double l = -1;
    EXPECT_EQ(FailureOf([&] { link.ReadL(l); }), c.failure);
    EXPECT_EQ(link.GetErrorCode(), c.code);
    EXPECT_EQ(l, c.code == 0 ? 12.5 : -1);
    // A late or split reply must be out before the next exchange: its rest
    // arriving after the next purge would spoil that reply.
    const bool trailing = c.fault == sim::Fault::kLateReply || c.fault == sim::Fault::kSplitReply;
    for (auto start = std::chrono::steady_clock::now();
         trailing && sensor.GetCounters().replies == replies &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Whatever a fault left on the line, the next exchange starts clean.
  sensor.SetFault(sim::Fault::kNone);
  double l = 0;
  link.ReadL(l);
  EXPECT_EQ(l, 12.5);
}

}  // namespace
