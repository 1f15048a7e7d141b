// The link through ser2net, an independent serial device server, in front of
// the simulated sensor's pseudo-terminal: its raw accepter and its RFC 2217
// (Telnet) accepter, on 127.0.0.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/modbus.h"
#include "platform/event.h"
#include "platform/exe_path.h"
#include "platform/socket.h"
#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_of.h"

namespace {

class Ser2netTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KRT_SER2NET).empty()) GTEST_SKIP() << "ser2net is not installed";
    sensor.Start();
  }

  // ser2net with one accepter (each opens the terminal for its connection, so
  // two of them would wait on each other) set to serve the terminal with
  // settings; the port it listens on.
  uint16_t StartSer2net(const std::string& accepter, const std::string& settings) {
    const uint16_t port = platform::Listener::Listen(0)->Port();
    const std::string config = platform::ExecutableDir() + "ser2net.yaml";
    std::ofstream(config) << "connection: &line\n"
                          << "  accepter: " << accepter << ",127.0.0.1," << port << "\n"
                          << "  connector: serialdev," << sensor.DevicePath() << "," << settings
                          << ",local\n";
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{KRT_SER2NET, "-n", "-d", "-c", config});
    // Ready once it accepts.
    for (int i = 0; i < 500; ++i) {
      if (platform::Socket::Connect("127.0.0.1", port, platform::kInvalidHandle, 1000)) break;
      platform::SleepMs(20);
    }
    return port;
  }

  // What the pseudo-terminal is set to now, as stty tells it.
  std::string LineSettings() const {
    return RunChild({"/bin/stty", "-F", sensor.DevicePath(), "-a"}).out;
  }

  sim::SensorSim sensor;
  std::unique_ptr<ChildProcess> server;
};

TEST_F(Ser2netTest, EveryCommandThroughTheRawAccepter) {
  TModbus link;
  link.SetParity(0);
  link.SetPortName("tcp://127.0.0.1:" + std::to_string(StartSer2net("tcp", "9600n81")));
  double l = 0, t = 0;
  uint16_t version = 0;
  uint8_t address = 0;
  EXPECT_EQ(FailureOf([&] {
              link.Open();
              link.ReadL(l);
              link.ReadT(t);
              link.ReadVer(version);
              link.ReadAddr(address);
              link.WriteAddr(7);
              link.SaveSettings();
            }),
            kNoFailure);
  EXPECT_EQ(l, 12.5);
  EXPECT_EQ(t, 21.0);
  EXPECT_EQ(version, 0x0102);
  EXPECT_EQ(address, 1);
  EXPECT_EQ(sensor.PendingAddress(), 7);
}

TEST_F(Ser2netTest, TheTelnetAccepterTakesTheLineSettingsOfTheLink) {
  TModbus link;
  link.SetParity(0);
  // The server's own setting of the line is not what the sensor needs: the
  // link has to set it.
  const uint16_t port = StartSer2net("telnet(rfc2217),tcp", "19200n82,rtscts");
  link.SetPortName("rfc2217://127.0.0.1:" + std::to_string(port));
  double l = 0;
  ASSERT_EQ(FailureOf([&] {
              link.Open();
              link.ReadL(l);
            }),
            kNoFailure);
  EXPECT_EQ(l, 12.5);
  // Set while the port is open; ser2net puts the terminal's own back when it closes.
  const std::string settings = LineSettings();
  for (const char* expected : {"speed 9600 baud", " cs8", "-parenb", " -cstopb", " -crtscts"})
    EXPECT_NE(settings.find(expected), std::string::npos) << expected << " in " << settings;
  link.Close();
}

}  // namespace
