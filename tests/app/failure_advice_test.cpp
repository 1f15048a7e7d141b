// What follows a failure's text: where it happened, the step chosen by its
// kind and what the operation was doing, in the words of each front end.

#include "app/port/failure_advice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/port/port_advice.h"
#include "app/store/settings.h"
#include "device/modbus.h"
#include "platform/catalogue.h"
#include "platform/serial_ports.h"
#include "tests/support/failure_of.h"

namespace {

using K = FailureKind;
using S = TNextStep;

// Each row gives a failure kind, the address in use, whether a scan was running, the address
// already sent by "Пуск", and whether opening the port failed; the expected next step follows. For
// example, kBadReply at address 0 or in a scan points to several sensors, at address 5 to noise or
// wiring. kOs becomes kPort only when the port failed, otherwise kAdapter. Once a new address was
// sent, kReadAddressAtZero wins over every kind.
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
    // The scene is built as {face, scan, sent}; the face is the command line in every row here.
    EXPECT_EQ(NextStepOf(c.kind, c.address, {TAdviceFace::kCli, c.scan, c.sent}, c.port_failed),
              c.step);
  }
}

// A link on port as the settings file maps it, never opened.
std::unique_ptr<TModbus> Link(const std::string& port, uint8_t address) {
  // COM3 maps to a local device path and COM4 to a network URL. The link is never opened, so
  // Facts() comes from the settings and the address alone.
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
// Device paths differ by platform, so the expected texts are built from this prefix.
const std::string kDevices = "/dev/";
#endif

// The advice opens with where it happened. A mapped name shows its target in parentheses, a device
// given by path appears only once, and a newline in a name is written as the two characters
// backslash and n.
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
    // An empty scene is enough: only the opening "where" part is checked.
    const std::string advice = FailureAdvice(link->Facts(), K::kReadTimeout, {});
    EXPECT_TRUE(advice.starts_with(c.where)) << advice;
  }
}

// Each face speaks of its own controls, never of the other's.
TEST(FailureAdvice, EachFaceNamesItsOwnControls) {
  // Each row names a text the window must show and one the command line must show for the same
  // failure. The checks below also forbid each face from naming the other's controls: no option
  // names or program name in the window, no box or button in the command line.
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
    const std::string window =
        FailureAdvice(link->Facts(), c.kind, {TAdviceFace::kWindow, false, c.sent});
    const std::string cli =
        FailureAdvice(link->Facts(), c.kind, {TAdviceFace::kCli, false, c.sent});
    EXPECT_NE(window.find(c.window), std::string::npos) << window;
    // In the firmware row the command line repeats the port and address in a ready command, e.g.
    // "--port COM3 --addr 5 read-ver".
    EXPECT_NE(cli.find(c.cli), std::string::npos) << cli;
    EXPECT_EQ(window.find("krt-n56-cli"), std::string::npos) << window;
    EXPECT_EQ(window.find("--"), std::string::npos) << window;
    EXPECT_EQ(cli.find("флажок"), std::string::npos) << cli;
    EXPECT_EQ(cli.find("кнопк"), std::string::npos) << cli;
    // One line: the command line prints it as the next line of stderr.
    EXPECT_EQ(cli.find('\n'), std::string::npos) << cli;
  }
  // Address 0 is not offered to whoever asked it already.
  EXPECT_EQ(FailureAdvice(Link("COM3", 0)->Facts(), K::kReadTimeout, {}).find("--addr 0"),
            std::string::npos);
}

// The device path does not exist, so Open raises, and RaisedBy hands back the exception with the
// facts it gathered.
TEST(FailureAdvice, APortThatCannotBeOpenedKeepsItsOwnAdviceInEachFacesWords) {
  TModbus link;
  TPortMap map;
  map.entries = {{"COM9", "/nonexistent/tty"}};
  link.SetPortMap(map);
  link.SetPortName("COM9");
  link.SetAddress(0);
  const std::optional<Exception> failure = RaisedBy([&] { link.Open(); });
  ASSERT_TRUE(failure && failure->Facts());
  // The window text must match in full. It names the mapping line COM9=/nonexistent/tty and
  // SettingsPath(), while the command line names WindowSettingsPath() and the list-ports command
  // instead of the hint beside the port number.
  const std::string window =
      FailureAdvice(*failure->Facts(), K::kOs, {TAdviceFace::kWindow, false, std::nullopt});
  const std::string cli =
      FailureAdvice(*failure->Facts(), K::kOs, {TAdviceFace::kCli, false, std::nullopt});
  // The line that maps it, in the file each front end reads, with its full path.
  EXPECT_EQ(window,
            "Порт COM9 (/nonexistent/tty), адрес 0. Устройство /nonexistent/tty не найдено. "
            "Подключите адаптер или исправьте строку COM9=/nonexistent/tty в разделе \"Ports\" "
            "файла настроек " +
                SettingsPath() + "; или выберите номер порта по подсказке рядом с ним.");
  EXPECT_NE(cli.find("выберите порт (список портов: krt-n56-cli list-ports)"), std::string::npos)
      << cli;
  EXPECT_NE(cli.find("файла настроек " + WindowSettingsPath() + ";"), std::string::npos) << cli;
}

// A COM name no "Ports" line maps: the system's own where it names its ports
// so, else one the section can map.
TEST(FailureAdvice, AMissingComNameIsTheSystemsOrTheSections) {
  // No port map is set, so COM250 maps to nothing and Open fails.
  TModbus link;
  link.SetPortName("COM250");
  const std::optional<Exception> failure = RaisedBy([&] { link.Open(); });
  ASSERT_TRUE(failure && failure->Facts());
  const std::string cli = FailureAdvice(*failure->Facts(), K::kOs, {});
  // On a system that names its ports COMn, the advice speaks of the system's missing port and
  // never of the "Ports" section. Elsewhere it points to the section in WindowSettingsPath() as
  // the place to map the name.
  if (platform::SystemNamesComPorts()) {
    EXPECT_NE(cli.find("Порта COM250 в системе нет. Подключите адаптер и выберите порт (список "
                       "портов: krt-n56-cli list-ports)"),
              std::string::npos)
        << cli;
    EXPECT_EQ(cli.find("Ports"), std::string::npos) << cli;
  } else {
    EXPECT_NE(cli.find("порт можно задать и в разделе \"Ports\" файла настроек " +
                       WindowSettingsPath() + "."),
              std::string::npos)
        << cli;
  }
}

// A network line hears of its server or gateway, never of a USB adapter, the
// A/B wires or list-ports; a serial line keeps its steps.
TEST(FailureAdvice, EachKindOfLineGetsItsOwnSteps) {
  struct Case {
    const char* port;
    FailureKind kind;
    uint8_t address;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", K::kOs, 5, {"Адаптер не принял", "Отключите его"}},
      {"/dev/ttyUSB0", K::kReadTimeout, 5, {"провода A и B", "list-ports", "--addr 0"}},
      {"tcp://10.0.0.5:4001",
       K::kOs,
       5,
       {"Соединение с 10.0.0.5:4001 прервано", "доступен по сети"}},
      {"tcp://10.0.0.5:4001", K::kDisconnected, 5, {"соединение откроется заново"}},
      {"tcp://10.0.0.5:4001",
       K::kReadTimeout,
       5,
       {"через сервер порта 10.0.0.5:4001", "в режиме raw", "--addr 0"}},
      {"rfc2217://10.0.0.5:2217", K::kReadTimeout, 5, {"в режиме RFC 2217"}},
      {"tcp://10.0.0.5:4001", K::kBadReply, 0, {"несколько датчиков"}},
      {"tcp://10.0.0.5:4001", K::kBadReply, 5, {"линию сервера порта 10.0.0.5:4001"}},
      {"mbtcp://10.0.0.5", K::kWriteTimeout, 5, {"Соединение с 10.0.0.5:502 прервано"}},
      {"mbtcp://10.0.0.5",
       K::kReadTimeout,
       5,
       {"Шлюз 10.0.0.5:502 не передал ответа", "0x0B", "тайм-аут ответа меньше 200 мс",
        "--addr 0"}},
      // Behind a gateway, colliding replies at address 0 are dropped as a missing one is.
      {"mbtcp://10.0.0.5", K::kReadTimeout, 0, {"0x0B", "их ответы накладываются"}},
      {"mbtcp://10.0.0.5", K::kBadReply, 0, {"Шлюз 10.0.0.5:502 передал искажённый", "несколько"}},
      {"mbtcp://10.0.0.5", K::kBadReply, 5, {"поздний ответ"}},
      {"mbtcp://10.0.0.5", K::kSensorException, 5, {"прошивка"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(static_cast<int>(c.kind)));
    TModbus link;
    link.SetPortName(c.port);
    link.SetAddress(c.address);
    const std::string advice = FailureAdvice(link.Facts(), c.kind, {});
    for (const std::string& part : c.says)
      EXPECT_NE(advice.find(part), std::string::npos) << advice;
    // Serial lines may mention adapters and wires, so only the network rows get the checks that
    // forbid them.
    if (LineKindOf(c.port) == TLineKind::kSerial) continue;
    for (const char* never : {"Адаптер", "Отключите", "провода A и B", "list-ports"})
      EXPECT_EQ(advice.find(never), std::string::npos) << advice;
  }
}

TEST(FailureAdvice, LineKindComesFromTheScheme) {
  EXPECT_EQ(LineKindOf("/dev/ttyUSB0"), TLineKind::kSerial);
  EXPECT_EQ(LineKindOf("COM3"), TLineKind::kSerial);
  EXPECT_EQ(LineKindOf("TCP://h:1"), TLineKind::kRawTcp);
  EXPECT_EQ(LineKindOf("rfc2217://h:1"), TLineKind::kRfc2217);
  EXPECT_EQ(LineKindOf("mbtcp://h"), TLineKind::kModbusTcp);
}

// Readings again and again: the advice once per kind of failure in a row.
TEST(FailureAdvice, OnceForEachKindOfFailureInARow) {
  // After repeats the advice only when the failure kind changes. Here it gives text, then empty
  // twice for the same read timeout, text for the bad reply, and text again for the timeout that
  // follows. Succeeded clears the memory, so the next timeout is told again.
  const auto link = Link("COM3", 5);
  TAdviceOnce advice;
  const auto said = [&](FailureKind kind) {
    return !advice.After(link->Facts(), kind, {}).empty();
  };
  EXPECT_TRUE(said(K::kReadTimeout));
  EXPECT_FALSE(said(K::kReadTimeout));
  EXPECT_FALSE(said(K::kReadTimeout));
  EXPECT_TRUE(said(K::kBadReply));
  EXPECT_TRUE(said(K::kReadTimeout));
  advice.Succeeded();
  EXPECT_TRUE(said(K::kReadTimeout));
}

// English for the run while it lives; Russian, the source, after.
class EnglishRun {
 public:
  // Construct before the texts are built and keep alive while they are compared; the destructor
  // puts Russian back for the tests that follow.
  EnglishRun() { EXPECT_TRUE(platform::SetLanguage("en")); }
  ~EnglishRun() { platform::SetLanguage("ru"); }
};

// The facts of a failure on port, leading to device.
FailureFacts On(const std::string& port, const std::string& device, uint8_t address,
                platform::PortFailure failure = platform::PortFailure::kNone) {
  // Builds facts directly, with no link, so each port failure kind can be tried without a device.
  FailureFacts facts;
  facts.port = port;
  facts.device = device;
  facts.address = address;
  facts.port_failure = failure;
  return facts;
}

// Whether text has a Cyrillic letter: a text the English face left Russian.
bool HasCyrillic(const std::string& text) {
  // Every letter of the Russian alphabet, encoded in UTF-8, starts with byte 0xD0 or 0xD1, so
  // finding either byte means some Russian text was left untranslated.
  for (unsigned char c : text)
    if (c == 0xD0 || c == 0xD1) return true;
  return false;
}

// The advice and the link's failures in English when the language is English:
// every step, every port failure, in each face's words, with nothing left
// Russian but the names the user gave.
TEST(FailureAdvice, InEnglishWhenTheLanguageIsEnglish) {
  using P = platform::PortFailure;
  const TFailureScene cli{TAdviceFace::kCli, false, std::nullopt};
  const TFailureScene window{TAdviceFace::kWindow, false, std::nullopt};
  // The facts carry the settings line that mapped the port, so the advice can quote it back.
  FailureFacts mapped = On("COM9", "/nonexistent/tty", 0, P::kNotFound);
  mapped.port_entry = "COM9=/nonexistent/tty";
  struct Case {
    const char* what;
    FailureFacts where;
    FailureKind kind;
    TFailureScene scene;
    std::string advice;
  };
  // Declared before the table so that every advice is built and compared in English.
  const EnglishRun english;
  const Case cases[] = {
      {"no answer", On("COM3", "/dev/ttyUSB0", 5), K::kReadTimeout, cli,
       "Port COM3 (/dev/ttyUSB0), address 5. The sensor did not answer. Check the sensor's power, "
       "the A and B wires and that --port names the adapter's port (list: krt-n56-cli "
       "list-ports). Any sensor answers address 0 when it is alone on the line: --addr 0."},
      {"no answer, the window", On("COM3", "/dev/ttyUSB0", 5), K::kReadTimeout, window,
       "Port COM3 (/dev/ttyUSB0), address 5. The sensor did not answer. Check the sensor's power, "
       "the A and B wires and that the adapter's port is chosen (the hint beside the port "
       "number). Any sensor answers address 0 when it is alone on the line: clear the box \"Use "
       "address\"."},
      {"a device server", On("COM4", "tcp://10.0.0.5:4001", 5), K::kReadTimeout, cli,
       "Port COM4 (tcp://10.0.0.5:4001), address 5. The sensor did not answer through the device "
       "server 10.0.0.5:4001. Check that its port works in raw (the bytes as they are, no Telnet) "
       "mode with the line at 9600 8N1 without flow control, and that the sensor is connected to "
       "it and powered. Any sensor answers address 0 when it is alone on the line: --addr 0."},
      {"a gateway at 0", On("mbtcp://10.0.0.5", "mbtcp://10.0.0.5", 0), K::kBadReply, cli,
       "Port mbtcp://10.0.0.5, address 0. The gateway 10.0.0.5:502 passed on a garbled reply: "
       "several sensors seem to have answered at once (every sensor answers address 0). Leave "
       "one sensor on the gateway's line and try again."},
      {"firmware", On("COM3", "/dev/ttyUSB0", 5), K::kSensorException, cli,
       "Port COM3 (/dev/ttyUSB0), address 5. The sensor refused the request: probably its "
       "firmware does not support this register. Find out the version: krt-n56-cli --port COM3 "
       "--addr 5 read-ver."},
      {"Пуск after the address",
       On("COM3", "/dev/ttyUSB0", 5),
       K::kStopped,
       {TAdviceFace::kCli, false, 5},
       "Port COM3 (/dev/ttyUSB0), address 5. The new address 5 has already been sent to the "
       "sensor, and the sensor may have taken it. Read its address at address 0: krt-n56-cli "
       "--port COM3 read-addr."},
      {"a mapped port not found", mapped, K::kOs, cli,
       "Port COM9 (/nonexistent/tty), address 0. Device /nonexistent/tty not found. Connect the "
       "adapter or correct the line COM9=/nonexistent/tty in the section \"Ports\" of the "
       "settings file " +
           WindowSettingsPath() + "; or pick a port (the list of ports: krt-n56-cli list-ports)."},
      {"busy", On("/dev/ttyUSB0", "/dev/ttyUSB0", 0, P::kBusy), K::kOs, cli,
       "Port /dev/ttyUSB0, address 0. The port /dev/ttyUSB0 is held by another program. Close it "
       "and try again."},
      {"gone", On("COM3", "/dev/ttyUSB0", 1, P::kGone), K::kDisconnected, cli,
       "Port COM3 (/dev/ttyUSB0), address 1. The adapter /dev/ttyUSB0 was unplugged while in "
       "use. Plug it in again and try again: the port will be opened anew by the name COM3."},
      {"refused", On("tcp://127.0.0.1:4001", "tcp://127.0.0.1:4001", 1, P::kRefused), K::kOs, cli,
       "Port tcp://127.0.0.1:4001, address 1. 127.0.0.1:4001 (tcp://127.0.0.1:4001) accepts no "
       "connection. Check that the device server or gateway is on and listens on port 4001, and "
       "that no other program holds the line."},
  };
  // Each English text must match in full and hold no Cyrillic; the names the user gave are ASCII
  // here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string advice = FailureAdvice(c.where, c.kind, c.scene);
    EXPECT_EQ(advice, c.advice);
    EXPECT_FALSE(HasCyrillic(advice)) << advice;
  }
  // Permission advice stays English whatever the device access shows, including when nothing is
  // known.
  for (const auto& access : {std::optional<platform::DeviceAccess>{},
                             std::optional(platform::DeviceAccess{"root", "dialout", 0660}),
                             std::optional(platform::DeviceAccess{"root", "root", 0600})})
    EXPECT_FALSE(HasCyrillic(DeniedAdvice("/dev/ttyUSB0", access)))
        << DeniedAdvice("/dev/ttyUSB0", access);
  EXPECT_EQ(DeniedAdvice("/dev/ttyUSB0", platform::DeviceAccess{"root", "uucp", 0660}),
            "No access to /dev/ttyUSB0 (owner root, group uucp, mode 0660). Add yourself to the "
            "group uucp: sudo usermod -aG uucp $USER, then log in again.");

  // The link's texts: shown in English, kept in Russian for the log.
  const Exception timeout("Таймаут чтения", K::kReadTimeout);
  EXPECT_EQ(timeout.Text(), "Read timeout");
  EXPECT_EQ(timeout.Message(), "Таймаут чтения");
  // Text() is the English catalogue entry with the argument filled in, while Message() keeps the
  // Russian for the log. The braces inside the argument "/tmp/x{}" are not expanded again.
  const Exception no_line("Устройство не является последовательным портом: {}", {"/tmp/x{}"},
                          K::kOs);
  EXPECT_EQ(no_line.Text(), "The device is not a serial port: /tmp/x{}");
  EXPECT_EQ(no_line.Message(), "Устройство не является последовательным портом: /tmp/x{}");
  // The system's own text, which no catalogue has, as the system gave it.
  EXPECT_EQ(Exception("Отказано в доступе").Text(), "Отказано в доступе");
}

// A group with read and write rights (0660) leads to the usermod advice naming that group, and
// with no access facts dialout is assumed. A device only root may open (0600), or one whose group
// may only write (0620), leads to a udev rule or the administrator instead, never usermod.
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
    // Every text starts by naming the device it could not open.
    EXPECT_TRUE(advice.starts_with("Нет доступа к /dev/ttyUSB0")) << advice;
    for (const std::string& part : c.says)
      EXPECT_NE(advice.find(part), std::string::npos) << advice;
    // The word each case must avoid keeps the two kinds of advice apart.
    EXPECT_EQ(advice.find(c.never), std::string::npos) << advice;
  }
}

}  // namespace
