// The port of an operation is closed on every path, and which failure the
// user sees when closing fails as well.

#include "app/port/port_session.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ops/read_row.h"
#include "app/ops/start_sequence.h"
#include "app/ops/watch.h"
#include "app/port/port_advice.h"

#include "device/modbus.h"
#include "log/failure.h"
#include "platform/os_error.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_for.h"

namespace {

std::string ReadRowTextOnPort(TModbus& link) {
  std::string text;
  WithOpenPort(link, [&] { text = ReadRowText(link, kRowL); });
  return text;
}

TEST(WithOpenPort, TheCloseFailureReplacesTheOperations) {
  const std::string eio = platform::ErrorText(EIO);
  struct Case {
    const char* what;
    bool operation_fails;
    bool hang_up;  // the line dies inside the operation, so closing fails
    std::string want;
  } cases[] = {
      {"both succeed", false, false, kNoFailure},
      {"the operation fails", true, false, "Сбой операции"},
      {"the close fails", false, true, eio},
      {"the close fails after the operation failed", true, true, eio},
  };
  for (const auto& c : cases) {
    auto sensor = std::make_unique<sim::SensorSim>();
    sensor->Start();
    TModbus link;
    link.SetPortName(sensor->DevicePath());
    bool ran = false;
    EXPECT_EQ(FailureOf([&] {
                WithOpenPort(link, [&] {
                  ran = true;
                  EXPECT_TRUE(link.IsOpen()) << c.what;
                  if (c.hang_up) sensor.reset();
                  if (c.operation_fails) RaiseLogError("Сбой операции");
                });
              }),
              c.want)
        << c.what;
    EXPECT_TRUE(ran) << c.what;
    EXPECT_FALSE(link.IsOpen()) << c.what;
  }
}

TEST(WithOpenPort, APortThatDoesNotOpenRunsNothing) {
  TModbus link;
  link.SetPortName("/nonexistent/tty");
  bool ran = false;
  EXPECT_EQ(FailureOf([&] { WithOpenPort(link, [&] { ran = true; }); }),
            platform::ErrorText(ENOENT));
  EXPECT_FALSE(ran);
}

// An adapter pulled out while a watch runs: the watch ends at once with one
// failure and its advice; plugged in again (a new device behind the same
// name), the next operation opens it by that name.
TEST(WithOpenPort, AnAdapterThatGoesAwayEndsTheOperationAndIsOpenedAgain) {
  namespace fs = std::filesystem;
  const fs::path name = fs::temp_directory_path() / ("krt-adapter-" + std::to_string(getpid()));
  auto sensor = std::make_unique<sim::SensorSim>();
  sensor->Start();
  fs::remove(name);
  fs::create_symlink(sensor->DevicePath(), name);
  TModbus link;
  link.SetParity(0);
  link.SetPortName(name.string());
  int samples = 0;
  const std::optional<Exception> lost = RaisedBy([&] {
    RunWatch(link, {10, 0}, [&](const TWatchSample&) {
      if (++samples == 2) sensor.reset();  // pulled out
    });
  });
  ASSERT_TRUE(lost && lost->Facts());
  EXPECT_EQ(lost->Kind(), FailureKind::kDisconnected);
  EXPECT_LE(samples, 3);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_NE(PortAdvice(*lost->Facts(), TAdviceFace::kCli).find("отключился во время работы"),
            std::string::npos)
      << PortAdvice(*lost->Facts(), TAdviceFace::kCli);

  sensor = std::make_unique<sim::SensorSim>();
  sensor->Start();
  fs::remove(name);
  fs::create_symlink(sensor->DevicePath(), name);
  link.SetAddress(1);
  EXPECT_EQ(ReadRowTextOnPort(link), "12.500");
  // The port opened again and stayed: a failure now has no port advice.
  link.SetAddress(9);
  const std::optional<Exception> silent = RaisedBy([&] { ReadRowTextOnPort(link); });
  ASSERT_TRUE(silent && silent->Facts());
  EXPECT_EQ(PortAdvice(*silent->Facts(), TAdviceFace::kCli), "");
  fs::remove(name);
}

// The adapter's other side hangs up while the sensor restarts: the read-back
// of "Пуск" fails at once, and the failure is one line of the log, written
// where it happened; closing the lost line does not log it again.
TEST(WithOpenPort, ALineLostInTheReadBackIsOneFailureAndOneLine) {
  sim::SensorConfig config;
  config.restart_ms = 600000;
  auto sensor = std::make_unique<sim::SensorSim>(config);
  sensor->Start();
  TModbus link;
  link.SetParity(0);
  link.SetPortName(sensor->DevicePath());
  LogCapture capture("read_back_hang_up");
  std::thread unplug([&] {
    WaitFor([&] { return sensor->GetCounters().restarts > 0; });
    // Past the restart command's own wait (200 ms), into the ten read-back
    // attempts (2 s); on a slow machine it may come sooner, one line all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sensor.reset();
  });
  const auto kind = KindOf([&] { RunStartSequence(link, 5, [](TRow, const std::string&) {}); });
  unplug.join();
  EXPECT_EQ(kind, FailureKind::kDisconnected);
  EXPECT_FALSE(link.IsOpen());
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[E] " + platform::ErrorText(EIO)), 1)
      << ::testing::PrintToString(lines);
}

}  // namespace
