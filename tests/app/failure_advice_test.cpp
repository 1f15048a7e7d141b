// What follows a failure's text: where it happened, the step chosen by its
// kind and what the operation was doing, in the words of each front end.

#include "app/port/failure_advice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/port/port_advice.h"
#include "device/modbus.h"

namespace {

using K = FailureKind;
using S = TNextStep;

TEST(FailureAdvice, TheStepFollowsTheKindAndTheScene) {
  struct Case {
    const char* what;
    FailureKind kind;
    uint8_t address;
    bool scan;
    std::optional<uint8_t> sent;
    bool port_failed;
    TNextStep step;
  };
  const Case cases[] = {
      {"no answer", K::kReadTimeout, 5, false, {}, false, S::kNoAnswer},
      {"no answer at 0", K::kReadTimeout, 0, false, {}, false, S::kNoAnswer},
      {"a bad reply at 0: several sensors", K::kBadReply, 0, false, {}, false, S::kSeveralSensors},
      {"a bad reply in a scan", K::kBadReply, 9, true, {}, false, S::kSeveralSensors},
      {"a bad reply at an address", K::kBadReply, 5, false, {}, false, S::kNoiseOrWiring},
      {"an exception reply", K::kSensorException, 5, false, {}, false, S::kFirmware},
      {"the line took no bytes", K::kWriteTimeout, 5, false, {}, false, S::kAdapter},
      {"a transfer failed", K::kOs, 0, false, {}, false, S::kAdapter},
      {"the port could not be opened", K::kOs, 0, false, {}, true, S::kPort},
      {"the adapter went away", K::kDisconnected, 0, false, {}, true, S::kPort},
      {"stopped by the user", K::kStopped, 0, false, {}, false, S::kNone},
      {"a setting", K::kUsage, 0, false, {}, false, S::kNone},
      // Once the new address went out, it is what matters, whatever ended "Пуск".
      {"Пуск stopped after the address", K::kStopped, 5, false, 5, false, S::kReadAddressAtZero},
      {"Пуск: no answer to the address", K::kReadTimeout, 0, false, 5, false,
       S::kReadAddressAtZero},
      {"Пуск: the adapter went away", K::kDisconnected, 5, false, 5, true, S::kReadAddressAtZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NextStepOf(c.kind, c.address, {TAdviceFace::kCli, c.scan, c.sent}, c.port_failed),
              c.step);
  }
}

// A link on port as the settings file maps it, never opened.
std::unique_ptr<TModbus> Link(const std::string& port, uint8_t address) {
  auto link = std::make_unique<TModbus>();
  TPortMap map;
  map.entries = {{"COM3", "/dev/ttyUSB0"}, {"COM4", "tcp://127.0.0.1:4001"}};
  link->SetPortMap(map);
  link->SetPortName(port);
  link->SetAddress(address);
  return link;
}

// Where the system's device paths begin.
#ifdef _WIN32
const std::string kDevices = "\\\\.\\";
#else
const std::string kDevices = "/dev/";
#endif

TEST(FailureAdvice, NamesThePortItsDeviceAndTheAddress) {
  struct Case {
    std::string port;
    uint8_t address;
    std::string where;
  };
  const Case cases[] = {
      {"COM3", 5, "Порт COM3 (/dev/ttyUSB0), адрес 5. "},
      {"COM4", 0, "Порт COM4 (tcp://127.0.0.1:4001), адрес 0. "},
      // A device given by its path is named once; a name from outside is escaped.
      {kDevices + "ttyUSB1", 7, "Порт " + kDevices + "ttyUSB1, адрес 7. "},
      {kDevices + "tty\nX", 7, "Порт " + kDevices + "tty\\nX, адрес 7. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const auto link = Link(c.port, c.address);
    const std::string advice = FailureAdvice(*link, K::kReadTimeout, {});
    EXPECT_TRUE(advice.starts_with(c.where)) << advice;
  }
}

// Each face speaks of its own controls, never of the other's.
TEST(FailureAdvice, EachFaceNamesItsOwnControls) {
  struct Case {
    const char* what;
    FailureKind kind;
    uint8_t address;
    std::optional<uint8_t> sent;
    const char* window;  // in the window's words
    const char* cli;     // in the command line's
  };
  const Case cases[] = {
      {"no answer at 5",
       K::kReadTimeout,
       5,
       {},
       "снимите флажок \"Использовать адрес\"",
       "--addr 0"},
      {"no answer at 0",
       K::kReadTimeout,
       0,
       {},
       "подсказка рядом с номером порта",
       "krt-n56-cli list-ports"},
      {"several sensors",
       K::kBadReply,
       0,
       {},
       "Оставьте на линии один датчик",
       "Оставьте на линии один датчик"},
      {"firmware",
       K::kSensorException,
       5,
       {},
       "кнопкой \"Версия\"",
       "krt-n56-cli --port COM3 --addr 5 read-ver"},
      {"Пуск after the address", K::kStopped, 5, 5, "Новый адрес 5 уже отправлен",
       "krt-n56-cli --port COM3 read-addr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto link = Link("COM3", c.address);
    const std::string window = FailureAdvice(*link, c.kind, {TAdviceFace::kWindow, false, c.sent});
    const std::string cli = FailureAdvice(*link, c.kind, {TAdviceFace::kCli, false, c.sent});
    EXPECT_NE(window.find(c.window), std::string::npos) << window;
    EXPECT_NE(cli.find(c.cli), std::string::npos) << cli;
    EXPECT_EQ(window.find("krt-n56-cli"), std::string::npos) << window;
    EXPECT_EQ(window.find("--"), std::string::npos) << window;
    EXPECT_EQ(cli.find("флажок"), std::string::npos) << cli;
    EXPECT_EQ(cli.find("кнопк"), std::string::npos) << cli;
    // One line: the command line prints it as the next line of stderr.
    EXPECT_EQ(cli.find('\n'), std::string::npos) << cli;
  }
  // Address 0 is not offered to whoever asked it already.
  EXPECT_EQ(FailureAdvice(*Link("COM3", 0), K::kReadTimeout, {}).find("--addr 0"),
            std::string::npos);
}

TEST(FailureAdvice, APortThatCannotBeOpenedKeepsItsOwnAdviceInEachFacesWords) {
  TModbus link;
  TPortMap map;
  map.entries = {{"COM9", "/nonexistent/tty"}};
  link.SetPortMap(map);
  link.SetPortName("COM9");
  link.SetAddress(0);
  EXPECT_THROW(link.Open(), Exception);
  const std::string window =
      FailureAdvice(link, K::kOs, {TAdviceFace::kWindow, false, std::nullopt});
  const std::string cli = FailureAdvice(link, K::kOs, {TAdviceFace::kCli, false, std::nullopt});
  EXPECT_EQ(window,
            "Порт COM9 (/nonexistent/tty), адрес 0. Устройство /nonexistent/tty не найдено. "
            "Подключите адаптер или выберите номер порта по подсказке рядом с ним; порт можно "
            "задать и в разделе \"Ports\" файла настроек.");
  EXPECT_NE(cli.find("выберите порт (список портов: krt-n56-cli list-ports)"), std::string::npos)
      << cli;
}

TEST(FailureAdvice, PermissionAdviceTellsAGroupDeviceFromARootOnlyOne) {
  struct Case {
    const char* what;
    std::optional<platform::DeviceAccess> access;
    std::vector<std::string> says;
    std::string never;
  };
  const Case cases[] = {
      {"dialout",
       platform::DeviceAccess{"root", "dialout", 0660},
       {"группу dialout: sudo usermod -aG dialout $USER", "войдите в систему заново"},
       "udev"},
      {"another group",
       platform::DeviceAccess{"root", "uucp", 0660},
       {"группу uucp: sudo usermod -aG uucp $USER"},
       "udev"},
      {"root only",
       platform::DeviceAccess{"root", "root", 0600},
       {"владелец root, группа root, права 0600", "может только root", "правило udev",
        "администратора"},
       "usermod"},
      // A group that may only write, as the terminals' group tty, lets nobody in.
      {"a group that may not read",
       platform::DeviceAccess{"root", "tty", 0620},
       {"может только root", "правило udev"},
       "usermod"},
      {"unknown", std::nullopt, {"группу dialout"}, "udev"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string advice = DeniedAdvice("/dev/ttyUSB0", c.access);
    EXPECT_TRUE(advice.starts_with("Нет доступа к /dev/ttyUSB0")) << advice;
    for (const std::string& part : c.says)
      EXPECT_NE(advice.find(part), std::string::npos) << advice;
    EXPECT_EQ(advice.find(c.never), std::string::npos) << advice;
  }
}

}  // namespace
