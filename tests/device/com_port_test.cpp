// The link on real Win32 COM ports: under Wine, each port a pseudo-terminal
// served by the simulator (com_sensors.sh tells which port misbehaves how).

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "default_readings.h"
#include "device/modbus.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "tests/support/failure_of.h"
#include "tests/support/log_capture.h"

namespace {

constexpr const char* kSound = "COM21";
constexpr const char* kSilent = "COM22";
constexpr const char* kMissing = "COM40";

// A link with the window's settings, opened on port.
class ComLink {
 public:
  explicit ComLink(const std::string& port) {
    link.SetParity(0);
    link.SetPortName(port);
  }
  TModbus link;
};

// Gives the sensor a new address the way the window does (write, save,
// restart) and waits until it answers there; the failure of the last attempt.
std::string MoveSensor(TModbus& link, uint8_t new_address) {
  link.WriteAddr(new_address);
  link.SaveSettings();
  // The sensor restarts without a reply, then is silent for a while.
  EXPECT_EQ(FailureOf([&] { link.Reboot(); }), "Таймаут чтения");
  link.SetAddress(new_address);
  std::string failure;
  uint8_t address = 0;
  for (auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
    failure = FailureOf([&] { link.ReadAddr(address); });
    if (failure == kNoFailure) break;
  }
  EXPECT_EQ(address, new_address);
  return failure;
}

TEST(ComPort, EveryCommand) {
  ComLink com(kSound);
  TModbus& link = com.link;
  link.Open();
  ExpectDefaultReadings(link);
  EXPECT_EQ(MoveSensor(link, 5), kNoFailure);
  EXPECT_EQ(MoveSensor(link, 1), kNoFailure);  // as the other cases expect it
  link.Close();
}

TEST(ComPort, OpenAndCloseAsTheLogTellsThem) {
  LogCapture capture("com_open_close");
  {
    ComLink com(kSound);
    com.link.Open();
    com.link.Close();
  }
  EXPECT_EQ(capture.Lines(),
            (std::vector<std::string>{"[D] Открываем порт COM21", "[D] Порт открыт",
                                      "[D] Скорость порта: 9600", "[D] Порт закрыт"}));
}

TEST(ComPort, PortThatDoesNotExist) {
  // The system's own text for a device that is not there.
  platform::OpenForReading("\\\\.\\COM40");
  const std::string text = platform::ErrorText(platform::LastError());
  ASSERT_FALSE(text.empty());
  LogCapture capture("com_missing");
  {
    ComLink com(kMissing);
    EXPECT_EQ(FailureOf([&] { com.link.Open(); }), text);
    EXPECT_FALSE(com.link.IsOpen());
    EXPECT_EQ(com.link.GetErrorCode(), 1);
  }
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"[D] Открываем порт COM40", "[E] " + text}));
}

TEST(ComPort, SensorFaults) {
  const struct {
    const char* port;
    const char* failure;
    int32_t code;
  } cases[] = {
      {kSilent, "Таймаут чтения", 2},
      {"COM23", "Ошибка пакета", 1},   // split: a read ends at the pause inside the reply
      {"COM24", "Таймаут чтения", 2},  // late
      {"COM25", "Неверный адрес", 1},  // garbage
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    ComLink com(c.port);
    com.link.Open();
    double l = -1;
    EXPECT_EQ(FailureOf([&] { com.link.ReadL(l); }), c.failure);
    EXPECT_EQ(com.link.GetErrorCode(), c.code);
    EXPECT_EQ(l, -1);
    com.link.Close();
  }
}

TEST(ComPort, StopEndsEveryWaitOfTheLink) {
  ComLink com(kSilent);
  TModbus& link = com.link;
  link.Open();
  // Signalled before the transfer: the stop wins even over a write done at once.
  link.RequestStop();
  const uint8_t frame[] = {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB};
  EXPECT_EQ(FailureOf([&] { link.Send(frame, sizeof frame); }), "Принудительное завершение");
  double l = -1;
  EXPECT_EQ(FailureOf([&] { link.ReadL(l); }), "Принудительное завершение");
  link.ClearStop();

  // A receive with no end in sight ends when another thread stops the link.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.RequestStop();
  });
  uint8_t buffer[8];
  uint32_t count = 7;
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 600000); }),
            "Принудительное завершение");
  stopper.join();
  EXPECT_EQ(count, 0u);
  link.ClearStop();
  link.Close();
}

TEST(ComPort, ReceiveOnASilentLineTimesOutWithNothing) {
  ComLink com(kSilent);
  com.link.Open();
  const struct {
    uint32_t size;
    uint32_t wait_ms;
  } cases[] = {
      {2048, 100},  // the link's own wait ends it
      {1, 5000},    // the driver's total time-out (10 ms a byte + 1000 ms) ends it first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    uint8_t buffer[2048];
    uint32_t count = 7;
    EXPECT_EQ(FailureOf([&] { com.link.Receive(buffer, c.size, count, c.wait_ms); }),
              "Таймаут чтения");
    EXPECT_EQ(com.link.GetErrorCode(), 2);
    EXPECT_EQ(count, 0u);
  }
  com.link.Close();
}

// A device that is no serial line is refused before anything is written to
// it, with the text of Linux.
TEST(ComPort, ADeviceThatIsNoSerialLineIsRefused) {
  ComLink com("NUL");
  EXPECT_EQ(FailureOf([&] { com.link.Open(); }),
            "Устройство не является последовательным портом: \\\\.\\NUL");
  EXPECT_FALSE(com.link.IsOpen());
}

// What another program set on the port is there again after the link used it.
TEST(ComPort, TheLineSettingsFoundAtOpenAreGivenBack) {
  const auto open_raw = [] {
    return CreateFileW(L"\\\\.\\COM22", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  };
  HANDLE port = open_raw();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB found{};
  found.DCBlength = sizeof found;
  ASSERT_TRUE(GetCommState(port, &found));
  DCB other = found;
  other.BaudRate = 19200;
  other.StopBits = TWOSTOPBITS;  // a pseudo-terminal keeps no parity
  ASSERT_TRUE(SetCommState(port, &other));
  CloseHandle(port);

  ComLink com(kSilent);
  com.link.Open();
  com.link.Close();

  port = open_raw();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // (Wine keeps time-outs with the handle, not the port: only the line is seen.)
  DCB after{};
  after.DCBlength = sizeof after;
  EXPECT_TRUE(GetCommState(port, &after));
  EXPECT_EQ(after.BaudRate, 19200u);
  EXPECT_EQ(after.StopBits, TWOSTOPBITS);
  SetCommState(port, &found);  // as the other cases expect it
  CloseHandle(port);
}

// An adapter pulled out under an open port (COM27 goes away after its first
// reply): the next exchange ends at once with one failure that says so.
TEST(ComPort, AnAdapterThatGoesAwayEndsTheExchangeAtOnce) {
  ComLink com("COM27");
  TModbus& link = com.link;
  link.Open();
  double l = 0;
  link.ReadL(l);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // gone by now
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Exception> lost = RaisedBy([&] { link.ReadL(l); });
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->Kind(), FailureKind::kDisconnected) << lost->Message();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // a hang guard
  KindOf([&] { link.Close(); });  // the purge of a port that is gone may fail
  EXPECT_FALSE(link.IsOpen());
  ASSERT_TRUE(lost->Facts());
  EXPECT_EQ(lost->Facts()->port_failure, platform::PortFailure::kGone);
}

}  // namespace
