// The port of an operation is closed on every path, and which failure the
// user sees when closing fails as well.

#include "app/port_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "device/modbus.h"
#include "log/failure.h"
#include "platform/os_error.h"
#include "sim/sensor_sim.h"
#include "tests/device/failure_of.h"

namespace {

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

}  // namespace
