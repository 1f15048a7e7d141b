// Watching displacement and temperature, in process.

#include "app/ops/watch.h"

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

// Each test gets a simulated sensor running in process and a link to it at address 1.
class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor.StartInProcess();
    link = SimLink(sensor);
    link->SetAddress(1);
  }

  // Runs a watch of count readings and collects every sample in order; after, if given, runs
  // inside the callback after each sample, so a test can change the sensor or request a stop
  // between readings.
  std::vector<TWatchSample> Watch(uint64_t count, const std::function<void()>& after = {}) {
    std::vector<TWatchSample> samples;
    RunWatch(*link, {10, count}, [&](const TWatchSample& s) {
      samples.push_back(s);
      if (after) after();
    });
    return samples;
  }

  sim::SensorSim sensor;
  std::unique_ptr<TModbus> link;
};

TEST_F(WatchTest, ReadsUntilTheCountAndLogsNoFrames) {
  LogCapture log("watch");
  sensor.SetDisplacement(3.25f);
  const auto samples = Watch(3);
  ASSERT_EQ(samples.size(), 3u);
  for (const auto& s : samples) {
    EXPECT_TRUE(s.ok) << (s.failure ? s.failure->Message() : "");
    EXPECT_EQ(s.l, 3.25);
    EXPECT_EQ(s.t, 21.0);
  }
  EXPECT_LE(samples[0].seconds, samples[1].seconds);
  EXPECT_LE(samples[1].seconds, samples[2].seconds);
  // Two requests per reading, so three readings give 6.
  EXPECT_EQ(sensor.GetCounters().requests, 6u);
  EXPECT_FALSE(link->IsOpen());
  // Opening and closing are logged as always, with the line's health; the readings are not.
  auto lines = log.Lines();
  // Four debug lines about the port and one info line with the link's health at index 3; that line
  // is checked only by its start and then erased, because its tail ends in a response time.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[3].starts_with(
      "[I] Связь: запросов 6, ответов 6 (100%), таймаутов 0, искажённых 0, исключений 0, эхо 0, "
      "ответ через "))
      << lines[3];
  lines.erase(lines.begin() + 3);
  EXPECT_EQ(lines, (std::vector<std::string>{"[D] Открываем порт " + std::string("COM1"),
                                             "[D] Порт открыт", "[D] Скорость порта: 9600",
                                             "[D] Порт закрыт"}));
  // The link's own settings again.
  EXPECT_EQ(link->GetLogLimit(), llVerbose);
}

TEST_F(WatchTest, AFailedReadingIsReportedAndTheWatchGoesOn) {
  LogCapture log("watch_failure");
  int seen = 0;
  // The displacement of the second and third readings goes unanswered.
  const auto samples = Watch(4, [&] {
    // The pre-increment makes this run only after the first sample, so the sensor drops exactly
    // two requests once.
    if (++seen == 1) sensor.IgnoreNext(2);
  });
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_TRUE(samples[0].ok);
  EXPECT_FALSE(samples[1].ok);
  ASSERT_TRUE(samples[1].failure);
  EXPECT_EQ(samples[1].failure->Message(), "Таймаут чтения");
  EXPECT_FALSE(samples[2].ok);
  EXPECT_TRUE(samples[3].ok);
  const auto lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[E] Таймаут чтения"), lines.end())
      << ::testing::PrintToString(lines);
  // Even with failed readings, no sent frame is logged during a watch.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("[D] Передано"); }),
            0);
}

TEST_F(WatchTest, AStopEndsTheWatchWithoutAFailure) {
  // The stop requested from the first sample's callback ends the watch after that one sample.
  const auto samples = Watch(0, [&] { link->RequestStop(); });
  EXPECT_EQ(samples.size(), 1u);
  EXPECT_FALSE(link->IsOpen());
  // Clears the stop flag left by the request.
  link->ClearStop();
}

TEST_F(WatchTest, APortThatCannotBeOpenedIsRaised) {
  // An opener that returns no transport makes opening the port fail; FailureOf must then catch a
  // failure from the watch.
  link->SetTransportOpener([](const std::string&) { return std::unique_ptr<ITransport>(); });
  EXPECT_NE(FailureOf([&] { Watch(1); }), kNoFailure);
}

}  // namespace
