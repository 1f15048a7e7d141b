// The link against the simulated sensor over the in-process wire: every
// command, every way the sensor can misbehave, and the stop event.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "default_readings.h"
#include "device/modbus.h"
#include "platform/failure.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"
#include "tests/support/log_capture.h"

namespace {

// Opens link on the simulated sensor's in-process wire, as port "COM1" at 8N1.
void OpenOn(sim::SensorSim& sensor, TModbus& link) {
  link.SetTransportOpener(sensor.Opener());
  link.SetParity(0);
  link.SetPortName("COM1");
  link.Open();
}

class SimLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor.SetRestartMs(50);
    sensor.StartInProcess();
    OpenOn(sensor, link);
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

// The line's health: what each exchange came to, per address, and one log
// line with it when the port closes.
TEST_F(SimLinkTest, TheLinesHealthCountsWhatEachExchangeCameTo) {
  LogCapture log("line_health");
  for (sim::Fault fault : {sim::Fault::kNone, sim::Fault::kNone, sim::Fault::kSilent,
                           sim::Fault::kException, sim::Fault::kBadCrc}) {
    sensor.SetFault(fault);
    double l = 0;
    try {
      link.ReadL(l);
    } catch (const Exception&) {
    }
  }
  ASSERT_EQ(link.GetLineStats().ByAddress().size(), 1u);
  const TAddressStats& s = link.GetLineStats().ByAddress().at(1);
  EXPECT_EQ(s.requests, 5u);
  EXPECT_EQ(s.replies, 4u);
  EXPECT_EQ(s.timeouts, 1u);
  EXPECT_EQ(s.garbled, 1u);
  EXPECT_EQ(s.exceptions, 1u);
  EXPECT_EQ(s.echoes, 0u);
  EXPECT_EQ(s.turnaround_ms.size(), 4u);
  link.Close();
  const auto lines = log.Lines();
  const std::string expected =
      "[I] Связь: запросов 5, ответов 4 (80%), таймаутов 1, искажённых 1, исключений 1, эхо 0, "
      "ответ через ";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.starts_with(expected); }),
            1);
  // Kept after the close; the next opening counts afresh.
  EXPECT_EQ(link.GetLineStats().Total().requests, 5u);
  link.Open();
  EXPECT_EQ(link.GetLineStats().Total().requests, 0u);
}

// The turnaround counted is the sensor's: on a timed wire (9600 8N1) without
// the request's and the first reply byte's characters, on an untimed one as
// measured. Lower bounds only, of a median: a busy machine makes an answer
// later, never sooner (the upper side is the arithmetic's own test).
TEST(SimLinkTiming, TheTurnaroundIsTheSensorsOwn) {
  const struct {
    const char* name;
    bool timed;
    int turnaround_ms;
    double at_least_ms;
  } cases[] = {
      // Taking off the 9.4 ms of the wire leaves the sensor's 12 ms.
      {"timed wire", true, 12, 11},
      // The sensor waits its 4 ms of silence; no wire time to take off.
      {"untimed wire", false, 0, 3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SensorConfig config;
    config.answer_at_once = c.timed;
    config.wire_timing = c.timed;
    config.turnaround_ms = c.turnaround_ms;
    sim::SensorSim sensor(config);
    sensor.StartInProcess();
    TModbus link;
    OpenOn(sensor, link);
    for (int i = 0; i < 5; ++i) {
      double l = 0;
      link.ReadL(l);
    }
    const TAddressStats s = link.GetLineStats().Total();
    ASSERT_EQ(s.turnaround_ms.size(), 5u);
    EXPECT_GE(TurnaroundOf(s.turnaround_ms).median, c.at_least_ms);
  }
}

// A write is done only when the reply is its echo: function 16, the register
// and the count sent. A well-formed reply to something else is no success.
TEST_F(SimLinkTest, AWriteNeedsItsOwnEcho) {
  const struct {
    sim::Fault fault;
    const char* failure;
  } cases[] = {
      {sim::Fault::kNone, "(no failure)"},
      {sim::Fault::kWriteAsRead, "Ошибка пакета"},    // 01 03 02 00 01
      {sim::Fault::kWrongRegister, "Ошибка пакета"},  // register 60 named for 24
      {sim::Fault::kException, "Ошибка данных"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    sensor.SetFault(c.fault);
    LogCapture capture("AWriteNeedsItsOwnEcho");
    const std::string failure = FailureOf([&] { link.WriteAddr(9); });
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(FailureOf([&] { link.SaveSettings(); }), c.failure);
    const auto lines = capture.Lines();
    const bool written =
        std::find(lines.begin(), lines.end(), "[I] Записано: Addr=9") != lines.end();
    EXPECT_EQ(written, failure == kNoFailure);
  }
}

// Adapters that give back what they send, and the link's three answers to them.
TEST(EchoTest, EachSettingOnEachLine) {
  const char kFound[] = "[I] Адаптер возвращает отправленные байты (эхо): они отбрасываются";
  struct Case {
    const char* what;
    TEchoMode mode;
    bool echo;
    int echo_pause_ms;  // an echo split across reads
    const char* failure;
  };
  const Case cases[] = {
      {"off, no echo", TEchoMode::kOff, false, 0, kNoFailure},
      {"off, echo", TEchoMode::kOff, true, 0, "Ошибка CRC"},
      {"on, echo", TEchoMode::kOn, true, 0, kNoFailure},
      {"on, echo in parts", TEchoMode::kOn, true, 40, kNoFailure},
      {"on, no echo", TEchoMode::kOn, false, 0, "Эхо запроса не получено"},
      {"auto, echo", TEchoMode::kAuto, true, 0, kNoFailure},
      {"auto, echo in parts", TEchoMode::kAuto, true, 40, kNoFailure},
      // The reply to a write begins like the request: it is no echo.
      {"auto, no echo", TEchoMode::kAuto, false, 0, kNoFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log("echo");
    sim::SensorConfig config;
    config.echo = c.echo;
    config.echo_pause_ms = c.echo_pause_ms;
    sim::SensorSim sensor(config);
    sensor.StartInProcess();
    TModbus link;
    link.SetEcho(c.mode);
    OpenOn(sensor, link);
    EXPECT_EQ(FailureOf([&] {
                ExpectDefaultReadings(link);
                link.WriteAddr(1);
                link.SaveSettings();
              }),
              c.failure);
    link.Close();
    const auto lines = log.Lines();
    const bool stripped = c.echo && c.mode != TEchoMode::kOff;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kFound), stripped ? 1 : 0);
    if (std::string(c.failure) != kNoFailure) continue;
    // The log shows what the sensor sent, nothing of the echo.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[D] Принято: 01 03 04 41 48 00 00 6E 19"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[D] Принято: 01 10 00 18 00 01 81 CE"), 1);
  }
}

}  // namespace
