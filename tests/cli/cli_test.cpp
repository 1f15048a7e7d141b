// krt-n56-cli as scripts run it, against the simulated sensor on a pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/os_error.h"
#include "platform/serial_port.h"
#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/cli_folder.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/file_text.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// The failure's own text: the first line of stderr; the advice follows it.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

sim::SensorConfig Config() {
  sim::SensorConfig c;
  c.address = 5;
  c.displacement = 12.5f;
  c.temperature = 21.0f;
  c.version = 0x0A05;
  c.serial_number = -2;
  c.restart_ms = 300;
  return c;
}

const char kUsage[] = "Использование: krt-n56-cli";

// The first run of three or more Latin words in text, such as "no sensor
// answered"; empty when there is none. The commands' names, and names with a
// dash, a dot, a digit or a slash (list-ports, --addr, COM3,
// krt-n56-journal.csv) are no words.
std::string EnglishRun(const std::string& text) {
  static const std::set<std::string> kCommands = {"info", "save",  "reboot", "start",
                                                  "scan", "watch", "line",   "inventory"};
  std::istringstream in(text);
  std::string run;
  int words = 0;
  for (std::string token; in >> token;) {
    const size_t first = token.find_first_not_of("([«\"");
    const size_t last = token.find_last_not_of(")]»\",.;:");
    const std::string word =
        first == std::string::npos || last < first ? "" : token.substr(first, last - first + 1);
    const bool latin = !kCommands.contains(word) && !word.empty() &&
                       std::all_of(word.begin(), word.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                       });
    words = latin ? words + 1 : 0;
    run = latin ? (words == 1 ? word : run + " " + word) : "";
    if (words >= 3) return run;
  }
  return {};
}

// Each test gets its own copy of the program, so the log and settings file
// beside it are its own.
class CliTest : public CliFolder {
 protected:
  void SetUp() override {
    CliFolder::SetUp();
    sensor.Start();
  }

  ChildResult Run(std::vector<std::string> args) { return RunChild(Cli(std::move(args))); }
  ChildResult RunOnSensor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sensor.DevicePath()});
    return Run(args);
  }
  sim::SensorSim sensor{Config()};
};

TEST_F(CliTest, CommandsPrintWhatTheWindowShows) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
    const char* err;
    int exit_code;
  };
  const Case cases[] = {
      {{"--addr", "5", "read-l"}, "12.500\n", "", 0},
      {{"read-l"}, "12.500\n", "", 0},  // address 0 by default
      {{"--addr", "5", "read-t"}, "21.0\n", "", 0},
      {{"--addr", "0", "read-ver"}, "10.5\n", "", 0},
      {{"--addr", "5", "read-sn"}, "-2\n", "", 0},
      {{"--addr", "5", "read-addr"}, "5\n", "", 0},
      {{"--addr", "6", "read-l"}, "", "Таймаут чтения\n", 1},
      {{"--addr", "5", "write-addr", "9"}, "", "", 0},
      {{"--addr", "5", "save"}, "", "", 0},
      // The sensor restarts without a reply: that time-out is the sign it did.
      {{"--addr", "5", "reboot"}, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ChildResult r = RunOnSensor(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(FirstLine(r.err), c.err);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  EXPECT_EQ(sensor.GetCounters().restarts, 1u);
  EXPECT_EQ(sensor.PendingAddress(), 9);
}

// A half-duplex adapter that gives back every byte sent: found out by
// default, expected with "on", taken for the reply with "off".
TEST_F(CliTest, EveryCommandThroughAnEchoingAdapter) {
  sensor.SetEcho(true);
  struct Case {
    std::vector<std::string> args;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"read-l"}, "12.500\n", ""},
      {{"--addr", "5", "read-sn"}, "-2\n", ""},
      {{"--echo", "on", "read-t"}, "21.0\n", ""},
      {{"--echo", "off", "read-t"}, "", "Ошибка CRC\n"},
      {{"--addr", "5", "write-addr", "5"}, "", ""},
      {{"--addr", "5", "save"}, "", ""},
      {{"start", "7"},
       "L, мм\t12.500\nT, °C\t21.0\nVer\t10.5\nSN\t-2\nАдрес старый\t5\nАдрес новый\t7\n",
       ""},
      {{"--addr", "7", "reboot"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ChildResult r = RunOnSensor(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(FirstLine(r.err), c.err);
  }
  EXPECT_EQ(sensor.Address(), 7);
  // Once per opening, and never for "off".
  const std::string log = CliLog();
  size_t told = 0;
  for (size_t at = 0; (at = log.find("(эхо)", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 7u);
}

TEST_F(CliTest, StartPrintsTheSixRows) {
  const ChildResult r = RunOnSensor({"start", "7"});
  EXPECT_EQ(r.out,
            "L, мм\t12.500\nT, °C\t21.0\nVer\t10.5\nSN\t-2\nАдрес старый\t5\nАдрес новый\t7\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(sensor.Address(), 7);
}

TEST_F(CliTest, StartLeavesTheNewAddressEmptyWhenTheSensorStaysAway) {
  sensor.SetRestartMs(600000);
  const ChildResult r = RunOnSensor({"start", "7"});
  EXPECT_TRUE(r.out.ends_with("Адрес старый\t5\nАдрес новый\t\n")) << r.out;
  // A batch script must not take this sensor for done.
  EXPECT_EQ(r.err, "Датчик не ответил по новому адресу 7\n");
  EXPECT_EQ(r.exit_code, 3);
}

// A sensor that answers at its new address but reports another one is not
// configured: its own exit status, its own word in the journal.
TEST_F(CliTest, StartSaysWhenTheAddressReadBackIsAnotherOne) {
  sensor.SetFault(sim::Fault::kOldAddress);
  const ChildResult r = RunOnSensor({"start", "7"});
  EXPECT_TRUE(r.out.ends_with("Адрес старый\t5\nАдрес новый\t5\n")) << r.out;
  EXPECT_EQ(r.err, "Адрес не совпал: датчику дан адрес 7, а по нему прочитан адрес 5\n");
  EXPECT_EQ(r.exit_code, 4);
  const std::string journal = FileText(dir_ / "krt-n56-journal.csv");
  EXPECT_NE(journal.find(",7,5,адрес не совпал: прочитан 5"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("настроен"), std::string::npos) << journal;
}

// A write answered with a reply to something else fails, and says nothing of success.
TEST_F(CliTest, WriteAddrFailsOnAReplyThatIsNoEchoOfIt) {
  for (const sim::Fault fault : {sim::Fault::kWriteAsRead, sim::Fault::kWrongRegister}) {
    SCOPED_TRACE(static_cast<int>(fault));
    sensor.SetFault(fault);
    const ChildResult r = RunOnSensor({"--addr", "5", "write-addr", "9"});
    EXPECT_EQ(FirstLine(r.err), "Ошибка пакета\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(CliLog().find("Записано: Addr=9"), std::string::npos);
  }
}

TEST_F(CliTest, StartStopsAtAFailureWithTheRowsSoFar) {
  sensor.SetFault(sim::Fault::kSilent);
  const ChildResult r = RunOnSensor({"start", "7"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FirstLine(r.err), "Таймаут чтения\n");
  EXPECT_EQ(r.exit_code, 1);
}

// The failure's text, then one line: the port, its device, the address and
// the next step; without --port, which port was taken, before anything else.
TEST_F(CliTest, AFailureNamesThePortTheAddressAndTheNextStep) {
  const std::string p = sensor.DevicePath();
  std::ofstream(dir_ / "krt-n56-setup.ini") << "[Ports]\nCOM1=" << p << "\nCOM7=" << p << "\n";
  sensor.SetFault(sim::Fault::kSilent);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string no_answer =
      "Датчик не ответил. Проверьте питание датчика, провода A и B и что --port называет порт "
      "адаптера (список: krt-n56-cli list-ports).";
  const Case cases[] = {
      {{"--port", p, "read-l"}, "Таймаут чтения\nПорт " + p + ", адрес 0. " + no_answer + "\n"},
      {{"--port", "COM7", "--addr", "5", "read-sn"},
       "Таймаут чтения\nПорт COM7 (" + p + "), адрес 5. " + no_answer +
           " По адресу 0 отвечает любой датчик, один на линии: --addr 0.\n"},
      {{"read-l"},
       "Порт не указан (--port), взят COM1 (" + p + ")\nТаймаут чтения\nПорт COM1 (" + p +
           "), адрес 0. " + no_answer + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ChildResult r = Run(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 1);
  }
  // The log keeps the failure's text alone.
  EXPECT_NE(CliLog().find("[E] Таймаут чтения\r\n"), std::string::npos);
  EXPECT_EQ(CliLog().find("Датчик не ответил"), std::string::npos);
  // The port taken is said on stderr only: stdout stays the value alone.
  sensor.SetFault(sim::Fault::kNone);
  const ChildResult r = Run({"read-l"});
  EXPECT_EQ(r.out, "12.500\n");
  EXPECT_EQ(r.err, "Порт не указан (--port), взят COM1 (" + p + ")\n");
}

// Every sensor answers address 0: "Пуск" with several on the line meets their
// colliding replies, and the advice is to leave one, not to look for noise.
TEST_F(CliTest, StartWithSeveralSensorsOnTheLineSaysToLeaveOne) {
  sim::SensorSim three{std::vector{Config(), Config(), Config()}};
  three.Start();
  const ChildResult r = Run({"--port", three.DevicePath(), "start", "5"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string advice = r.err.substr(FirstLine(r.err).size());
  EXPECT_TRUE(advice.starts_with("Порт " + three.DevicePath() +
                                 ", адрес 0. Похоже, ответили "
                                 "сразу несколько датчиков"))
      << r.err;
  EXPECT_NE(advice.find("Оставьте на линии один датчик"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, UsageErrorsNameTheWrongWordAndWhatIsAccepted) {
  struct Case {
    std::vector<std::string> args;
    const char* wrong;     // the word the message names
    const char* accepted;  // what it offers instead
  };
  const Case cases[] = {
      {{}, "не задана команда", "read-l, read-t"},
      {{"read-x"}, "\"read-x\"", "read-l, read-t"},
      {{"read-l", "5"}, "\"5\"", "read-l"},
      {{"write-addr"}, "write-addr", "1..255"},
      {{"write-addr", "256"}, "\"256\"", "1..255"},
      {{"write-addr", "0"}, "\"0\"", "1..255"},
      {{"write-addr", "-1"}, "\"-1\"", "1..255"},
      {{"write-addr", "x1"}, "\"x1\"", "1..255"},
      {{"start"}, "start", "1..255"},
      {{"start", "0"}, "\"0\"", "1..255"},
      {{"start", "7", "8"}, "\"8\"", "start"},
      {{"--addr", "256", "read-l"}, "\"256\"", "0..255"},
      {{"--addr", "five", "read-l"}, "\"five\"", "0..255"},
      {{"read-l", "--addr=-3"}, "\"-3\"", "0..255"},
      {{"--addr"}, "--addr", "N"},
      {{"--port", "", "read-l"}, "--port", "COMn"},
      {{"--speed", "9600", "read-l"}, "\"--speed\"", "--port, --addr"},
      // Given twice: the second would silently win.
      {{"--addr", "5", "--addr", "6", "read-l"}, "--addr", "дважды"},
      {{"--echo=on", "read-l", "--echo", "off"}, "--echo", "дважды"},
      {{"--port", "COM2", "read-l"}, "--port", "дважды"},
      {{"scan", "--wait", "5", "--wait=6"}, "--wait", "дважды"},
      {{"watch", "--count", "1", "--count", "2"}, "--count", "дважды"},
      // An option the command has no use for.
      {{"--addr", "3", "start", "4"}, "--addr", "start"},
      {{"line", "5", "--addr", "0"}, "--addr", "line"},
      {{"--addr", "3", "scan"}, "--addr", "--from"},
      {{"list-ports"}, "--port", "list-ports"},  // the sensor's port, given by the fixture
      {{"inventory"}, "--port", "inventory"},    // its lines are its values
      // inventory's own: a switch takes no value; a wait is a number or auto.
      {{"inventory", "--json=yes"}, "--json", "без значения"},
      {{"inventory", "--wait", "soon"}, "\"soon\"", "auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ChildResult r = RunOnSensor(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("krt-n56-cli: ")) << r.err;
    EXPECT_NE(r.err.find(c.wrong), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.accepted), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(EnglishRun(r.err), "") << r.err;
  }
  // Refused before anything was sent.
  EXPECT_EQ(sensor.GetCounters().frames, 0u);
}

TEST_F(CliTest, HelpAndVersionGoToStdout) {
  const std::vector<std::vector<std::string>> helps = {{"--help"}, {"-h"}, {"read-l", "--help"}};
  for (const auto& args : helps) {
    const ChildResult r = Run(args);
    EXPECT_TRUE(r.out.starts_with(kUsage)) << r.out;
    EXPECT_NE(r.out.find("reboot"), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
  const ChildResult r = Run({"--version"});
  EXPECT_EQ(r.out, "krt-n56-cli " KRT_VERSION "\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(CliTest, HelpSpeaksRussianAndSaysHowToFindASensor) {
  EXPECT_EQ(EnglishRun("Ключ --addr: the address each sensor comes with"), "the address each");
  EXPECT_EQ(EnglishRun("auto, on или off; list-ports --addr COM3 krt-n56-journal.csv"), "");
  const ChildResult r = Run({"--help"});
  EXPECT_EQ(EnglishRun(r.out), "");
  // The quick way for a lone sensor, and the way for a bus.
  EXPECT_NE(r.out.find("командой info или read-addr"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ищет scan"), std::string::npos) << r.out;
}

// The system's language for the run, as a user's session sets it.
class ScopedLang {
 public:
  explicit ScopedLang(const char* lang) { setenv("LANG", lang, 1); }
  ~ScopedLang() { setenv("LANG", "C.UTF-8", 1); }
};

// The language of the run: the system's, else the settings file's
// "Language", else --lang; Russian byte for byte whichever way it is chosen.
TEST_F(CliTest, HelpAndUsageErrorsSpeakTheLanguageOfTheRun) {
  const std::string russian = Run({"--help"}).out;
  const std::string english_error =
      "krt-n56-cli: write-addr: \"300\" is not an address; use 1..255\nHelp: krt-n56-cli --help\n";
  {
    const ScopedLang lang("en_US.UTF-8");
    ChildResult r = Run({"--help"});
    EXPECT_TRUE(r.out.starts_with("Usage: krt-n56-cli [--port NAME]")) << r.out;
    EXPECT_NE(r.out.find("Exit status: 0: done"), std::string::npos) << r.out;
    EXPECT_EQ(RunOnSensor({"write-addr", "300"}).err, english_error);
    r = Run({"--lang", "ru", "--help"});
    EXPECT_EQ(r.out, russian);
    EXPECT_EQ(r.exit_code, 0);
  }
  WriteText(dir_ / "krt-n56-setup.ini", "[Setup]\nLanguage=en\n");
  EXPECT_EQ(RunOnSensor({"write-addr", "300"}).err, english_error);
  EXPECT_EQ(Run({"--help", "--lang=ru"}).out, russian);

  WriteText(dir_ / "krt-n56-setup.ini", "[Setup]\nLanguage=tlh\n");
  ChildResult r = Run({"--help"});
  EXPECT_EQ(r.out, russian);
  EXPECT_EQ(r.err, "krt-n56-cli: [Setup] Language=tlh: такого языка нет; допустимо ru, en\n");
  r = Run({"--lang", "xx", "read-l"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "krt-n56-cli: [Setup] Language=tlh: такого языка нет; допустимо ru, en\n"
            "krt-n56-cli: --lang: \"xx\" — такого языка нет; допустимо ru, en\n"
            "Справка: krt-n56-cli --help\n");
}

TEST_F(CliTest, InfoPrintsTheFiveRowsOfStartInOneOpen) {
  const ChildResult r = RunOnSensor({"--addr", "5", "info"});
  EXPECT_EQ(r.out, "L, мм\t12.500\nT, °C\t21.0\nVer\t10.5\nSN\t-2\nАдрес старый\t5\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const std::string log = CliLog();
  EXPECT_NE(log.find("Порт открыт"), std::string::npos);
  EXPECT_EQ(log.find("Порт открыт"), log.rfind("Порт открыт"));
}

TEST_F(CliTest, InfoStopsAtTheFirstFailureWithTheRowsSoFar) {
  sensor.IgnoreNext(100, 3);  // L, T and Ver answered, then silence
  const ChildResult r = RunOnSensor({"info"});
  EXPECT_EQ(r.out, "L, мм\t12.500\nT, °C\t21.0\nVer\t10.5\n");
  EXPECT_TRUE(r.err.starts_with("Таймаут чтения\n")) << r.err;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(CliTest, RebootFailsOnAnythingButTheSilenceOfARestart) {
  sensor.SetFault(sim::Fault::kException);
  ChildResult r = RunOnSensor({"--addr", "5", "reboot"});
  EXPECT_EQ(FirstLine(r.err), "Ошибка данных\n");
  EXPECT_NE(r.err.find("прошивка"), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, 1);
  r = Run({"--port", "/dev/krt-no-such-port", "reboot"});
  EXPECT_EQ(r.exit_code, 1);
}

// A value that cannot be delivered is a failure, whatever the sensor said.
TEST_F(CliTest, AValueLostOnStdoutExitsOne) {
  // Started with stdout closed, and with stdout a pipe nobody reads; SIGPIPE
  // ignored as a shell script's trap would.
  const char* const kRunners[] = {
      "import os, subprocess, sys\n"
      "sys.exit(subprocess.run(sys.argv[1:], preexec_fn=lambda: os.close(1)).returncode)",
      "import os, signal, subprocess, sys\n"
      "r, w = os.pipe(); os.close(r); signal.signal(signal.SIGPIPE, signal.SIG_IGN)\n"
      "sys.exit(subprocess.run(sys.argv[1:], stdout=w, restore_signals=False).returncode)",
  };
  for (const char* runner : kRunners) {
    const ChildResult r = RunChild({"/usr/bin/python3", "-c", runner, cli_.string(), "--port",
                                    sensor.DevicePath(), "--addr", "5", "read-l"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("Вывод не записан: ")) << r.err;
    // Nothing meant for stdout went into the log instead.
    EXPECT_EQ(CliLog().find("12.500\n"), std::string::npos);
  }
}

TEST_F(CliTest, APortThatDoesNotExistGivesTheSystemText) {
  const ChildResult r = Run({"--port", "/dev/krt-no-such-port", "read-l"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with(platform::ErrorText(ENOENT) + "\n")) << r.err;
}

// The system's serial ports described by a fake tree for the child.
class SerialRootsForChild {
 public:
  explicit SerialRootsForChild(const FakeTree& tree) {
    setenv("KRT_N56_SYS_ROOT", tree.Roots().sys.c_str(), 1);
    setenv("KRT_N56_DEV_ROOT", tree.Roots().dev.c_str(), 1);
  }
  ~SerialRootsForChild() {
    unsetenv("KRT_N56_SYS_ROOT");
    unsetenv("KRT_N56_DEV_ROOT");
  }
};

TEST_F(CliTest, ListPortsShowsTheDeviceBehindEachName) {
  FakeTree tree("-cli");
  tree.AddUart("ttyS0", "4");
  tree.AddUart("ttyS1", "0");  // listed by the PC, no chip
  tree.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId);
  tree.AddAcm("ttyACM0", kArduino);
  const std::string dev = tree.Dev() + "/";
  const fs::path link = dir_ / "sensor-link";  // the simulated sensor's pty, by a link
  fs::create_symlink(sensor.DevicePath(), link);
  WriteText(dir_ / "krt-n56-setup.ini",
            "[Ports]\nCOM7=" + link.string() + "\nCOM1=" + dev + "ttyS1\n");
  const SerialRootsForChild roots(tree);

  ChildResult r = Run({"list-ports"});
  const std::string ports = "строка раздела \"Ports\": ";
  EXPECT_EQ(
      r.out,
      "COM1\t" + dev + "ttyS1\t-\t-\t-\tне последовательный порт: микросхемы UART за ним нет\t" +
          ports + "COM1=" + dev + "ttyS1\n" + "COM7\t" + link.string() + "\t-\t-\t-\tтерминал\t" +
          ports + "COM7=" + link.string() + "\n" +
          // COM1 would be the UART, COM2 the adapter by its by-id name, COM3 the modem.
          "COM2\t" + dev + "ttyUSB0\t" + dev + "serial/by-id/" + kFtdiId +
          "\t0403:6001\tA50285BI\tFTDI FT232R USB UART, таймер задержки 16 мс\tпо умолчанию\n" +
          "COM3\t" + dev +
          "ttyACM0\t-\t2341:0043\t-\tArduino (www.arduino.cc) Uno\tпо умолчанию\n" + "-\t" + dev +
          "ttyS0\t-\t-\t-\tдрайвер serial8250\tимя COM не назначено\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);

  // The pty behind the link answers under its COM name.
  r = Run({"--port", "COM7", "--addr", "5", "read-l"});
  EXPECT_EQ(r.out, "12.500\n");
}

TEST_F(CliTest, ListPortsWithNothingToListSaysSoOnStderr) {
  FakeTree tree("-none");
  const SerialRootsForChild roots(tree);
  const ChildResult r = Run({"list-ports"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Последовательных портов не найдено. Порт можно задать строкой "
            "COMn=УСТРОЙСТВО в разделе \"Ports\" файла настроек " +
                (dir_ / "krt-n56-setup.ini").string() + " или ключом --port.\n");
  EXPECT_EQ(r.exit_code, 0);
}

// Each text of what the commands print in both languages: the English run is
// the Russian run with these texts translated, and the log stays Russian.
TEST_F(CliTest, CommandsSpeakTheLanguageOfTheRunAndTheLogStaysRussian) {
  using Texts = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::vector<std::string> args;
    Texts texts;  // Russian, English
  };
  FakeTree tree("-lang");
  tree.AddUart("ttyS0", "4");
  tree.AddUart("ttyS1", "0");
  tree.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId);
  WriteText(dir_ / "krt-n56-setup.ini", "[Ports]\nCOM1=" + tree.Dev() + "/ttyS1\n");
  const std::string port = sensor.DevicePath();
  const Case cases[] = {
      {{"--port", port, "--addr", "5", "info"},
       {{"L, мм", "L, mm"}, {"Адрес старый", "Old address"}}},
      {{"list-ports"},
       {{"не последовательный порт: микросхемы UART за ним нет",
         "not a serial port: no UART chip behind it"},
        {"строка раздела \"Ports\"", "line of section \"Ports\""},
        {"таймер задержки 16 мс", "latency timer 16 ms"},
        {"по умолчанию", "default"},
        {"драйвер serial8250", "driver serial8250"},
        {"имя COM не назначено", "no COM name assigned"}}},
      {{"--port", port, "scan", "--from", "1", "--to", "2"},
       {{"Ни один датчик не ответил по адресам", "No sensor answered at addresses"}}},
      {{"journal", "--sync"},
       {{"База данных журнала не задана: [Journal] Database= в",
         "No journal database set: [Journal] Database= in"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // The fake ports for list-ports only: the others open the sensor's terminal.
    std::optional<SerialRootsForChild> roots;
    if (c.args[0] == "list-ports") roots.emplace(tree);
    const ChildResult russian = Run(c.args);
    std::string out = russian.out;
    std::string err = russian.err;
    for (const auto& [ru, en] : c.texts) {
      std::string& where = out.find(ru) != std::string::npos ? out : err;
      ASSERT_NE(where.find(ru), std::string::npos) << ru << "\n" << out << err;
      for (size_t at; (at = where.find(ru)) != std::string::npos;) where.replace(at, ru.size(), en);
    }
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--lang=en");
    std::vector<ChildResult> english = {Run(args)};
    {
      const ScopedLang lang("en_US.UTF-8");
      english.push_back(Run(c.args));
    }
    for (const ChildResult& r : english) {
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.exit_code, russian.exit_code);
    }
  }
  // The log keeps its Russian lines, whatever language the user reads.
  const ChildResult stats =
      Run({"--lang", "en", "--port", port, "--addr", "5", "watch", "--count", "2", "--stats"});
  EXPECT_NE(stats.out.find("Link, address 5: requests 4, replies 4 (100%), time-outs 0"),
            std::string::npos)
      << stats.out;
  const std::string log = CliLog();
  EXPECT_NE(log.find("Связь: запросов 4, ответов 4 (100%)"), std::string::npos) << log;
  EXPECT_NE(log.find("Порт открыт"), std::string::npos) << log;
}

TEST_F(CliTest, PortFailuresSayWhatToDo) {
  FakeTree tree("-fail");
  tree.AddUart("ttyS1", "0");
  const std::string no_uart = tree.Dev() + "/ttyS1";
  const std::string ini = (dir_ / "krt-n56-setup.ini").string();
  WriteText(ini, "[Ports]\nCOM4=" + no_uart + "\nCOM5=/dev/krt-gone\n");
  const SerialRootsForChild roots(tree);
  // Another program holds the sensor's port.
  const auto holder = platform::SerialPort::Open(sensor.DevicePath());
  ASSERT_TRUE(holder);
  struct Case {
    std::string port;
    int error;
    std::string advice;
  };
  const Case cases[] = {
      {"/dev/krt-no-such-port", ENOENT,
       "Порт /dev/krt-no-such-port, адрес 0. Устройство /dev/krt-no-such-port не найдено. "
       "Подключите адаптер или выберите порт (список портов: krt-n56-cli list-ports); порт можно "
       "задать и в разделе \"Ports\" файла настроек " +
           ini + "."},
      // The settings file's line, named with the file.
      {"COM5", ENOENT,
       "Порт COM5 (/dev/krt-gone), адрес 0. Устройство /dev/krt-gone не найдено. Подключите "
       "адаптер или исправьте строку COM5=/dev/krt-gone в разделе \"Ports\" файла настроек " +
           ini + "; или выберите порт (список портов: krt-n56-cli list-ports)."},
      {sensor.DevicePath(), EBUSY,
       "Порт " + sensor.DevicePath() + ", адрес 0. Порт " + sensor.DevicePath() +
           " занят другой программой. Закройте её и повторите."},
      {"COM4", ENXIO,
       "Порт COM4 (" + no_uart + "), адрес 0. За COM4 стоит " + no_uart +
           ", но микросхемы UART за ним нет: выберите порт (список портов: krt-n56-cli "
           "list-ports) или задайте порт адаптера в разделе \"Ports\" файла настроек " +
           ini + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const ChildResult r = Run({"--port", c.port, "read-l"});
    EXPECT_EQ(r.exit_code, 1);
    // The system's text first, as the log has it.
    EXPECT_EQ(r.err, platform::ErrorText(c.error) + "\n" + c.advice + "\n");
    EXPECT_NE(CliLog().find("[E] " + platform::ErrorText(c.error) + "\r\n"), std::string::npos);
  }
  // Refused before anything was sent.
  EXPECT_EQ(sensor.GetCounters().frames, 0u);
}

// A failure and its advice in the language of the run: English under --lang
// en, today's Russian byte for byte under ru; the system's own text as the
// system gives it, and the log's line Russian in both.
TEST_F(CliTest, AFailureAndItsAdviceSpeakTheLanguageOfTheRun) {
  const std::string ini = (dir_ / "krt-n56-setup.ini").string();
  const std::string missing = "/dev/krt-no-such-port";
  const std::string device = sensor.DevicePath();
  struct Case {
    const char* lang;
    std::vector<std::string> args;
    std::string err;
    std::string logged;
  };
  const Case cases[] = {
      {"ru",
       {"--port", missing, "read-l"},
       platform::ErrorText(ENOENT) + "\nПорт " + missing + ", адрес 0. Устройство " + missing +
           " не найдено. Подключите адаптер или выберите порт (список портов: krt-n56-cli "
           "list-ports); порт можно задать и в разделе \"Ports\" файла настроек " +
           ini + ".\n",
       "[E] " + platform::ErrorText(ENOENT) + "\r\n"},
      {"en",
       {"--port", missing, "read-l"},
       platform::ErrorText(ENOENT) + "\nPort " + missing + ", address 0. Device " + missing +
           " not found. Connect the adapter or pick a port (the list of ports: krt-n56-cli "
           "list-ports); the port can also be set in the section \"Ports\" of the settings file " +
           ini + ".\n",
       "[E] " + platform::ErrorText(ENOENT) + "\r\n"},
      {"ru",
       {"--port", device, "--addr", "7", "read-l"},
       "Таймаут чтения\nПорт " + device +
           ", адрес 7. Датчик не ответил. Проверьте питание датчика, провода A и B и что --port "
           "называет порт адаптера (список: krt-n56-cli list-ports). По адресу 0 отвечает любой "
           "датчик, один на линии: --addr 0.\n",
       "[E] Таймаут чтения\r\n"},
      {"en",
       {"--port", device, "--addr", "7", "read-l"},
       "Read timeout\nPort " + device +
           ", address 7. The sensor did not answer. Check the sensor's power, the A and B wires "
           "and that --port names the adapter's port (list: krt-n56-cli list-ports). Any sensor "
           "answers address 0 when it is alone on the line: --addr 0.\n",
       "[E] Таймаут чтения\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.args[1]);
    std::vector<std::string> args = {"--lang", c.lang};
    args.insert(args.end(), c.args.begin(), c.args.end());
    fs::remove(dir_ / "krt-n56-cli.log");
    const ChildResult r = Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(CliLog().find(c.logged), std::string::npos) << CliLog();
  }
}

// The program in a folder its user cannot write, as installed in /usr/bin:
// run as "nobody", the log goes to the user's state folder and the settings
// come from the user's settings folder, unless a file lies beside the program.
TEST_F(CliTest, AProgramInAFolderItsUserCannotWriteUsesTheUsersFolders) {
  const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", "--"};
  auto probe = as_nobody;
  probe.push_back("/bin/true");
  if (!fs::exists(as_nobody[0]) || RunChild(probe).exit_code != 0)
    GTEST_SKIP() << "cannot run a program as nobody here";
  const fs::path home = fs::temp_directory_path() / ("krt-home-" + dir_.filename().string());
  fs::remove_all(home);
  // A copy of the program where nobody can reach it, wherever the build tree
  // lies (a clone in a folder of mode 0700 is out of nobody's reach).
  const fs::path bin = fs::temp_directory_path() / ("krt-bin-" + dir_.filename().string());
  fs::remove_all(bin);
  fs::create_directories(bin);
  fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const fs::path program = bin / cli_.filename();
  fs::copy_file(cli_, program);
  fs::create_directories(home / "config/krt-n56");
  fs::permissions(home, fs::perms::all);  // nobody's own home
  WriteText(home / "config/krt-n56/krt-n56-setup.ini", "[Ports]\nCOM7=/dev/krt-users\n");
  struct Case {
    const char* what;
    std::string home;    // HOME; XDG_CONFIG_HOME is its config/
    bool ini_beside;     // a settings file beside the program maps COM7 too
    std::string log;     // where the log must be; empty when nowhere
    const char* device;  // what COM7 was taken for
  };
  const Case cases[] = {
      {"the user's folders", home.string(), false,
       (home / ".local/state/krt-n56/krt-n56-cli.log").string(), "/dev/krt-users"},
      {"a settings file beside the program comes first", home.string(), true,
       (home / ".local/state/krt-n56/krt-n56-cli.log").string(), "/dev/krt-beside"},
      {"no folder to write at all", bin.string(), false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home / ".local");
    fs::remove(bin / "krt-n56-setup.ini");
    if (c.ini_beside) WriteText(bin / "krt-n56-setup.ini", "[Ports]\nCOM7=/dev/krt-beside\n");
    auto args = as_nobody;
    args.insert(args.end(),
                {"/usr/bin/env", "-i", "HOME=" + c.home, "XDG_CONFIG_HOME=" + c.home + "/config",
                 program.string(), "--port", "COM7", "read-l"});
    const ChildResult r = RunChild(args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    if (*c.device) {
      EXPECT_NE(r.err.find(c.device), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(bin / "krt-n56-cli.log"));
    const std::string warning = "лог не ведётся";
    if (c.log.empty()) {
      EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));  // once
    } else {
      EXPECT_EQ(r.err.find(warning), std::string::npos) << r.err;
      EXPECT_NE(FileText(c.log).find("[E] " + platform::ErrorText(ENOENT)), std::string::npos);
    }
  }
  // Settings are only read: no settings folder is made for them.
  fs::remove_all(home / "config");
  auto args = as_nobody;
  args.insert(args.end(), {"/usr/bin/env", "-i", "HOME=" + home.string(), program.string(),
                           "--port", "COM7", "read-l"});
  EXPECT_EQ(RunChild(args).exit_code, 1);
  EXPECT_TRUE(fs::exists(home / ".local/state/krt-n56/krt-n56-cli.log"));
  EXPECT_FALSE(fs::exists(home / ".config")) << "a folder the run never wrote to";
  fs::remove_all(home);
  fs::remove_all(bin);
}

TEST_F(CliTest, PortNamesComeFromTheWindowsSettingsWhichStayUntouched) {
  const std::string settings = "[Setup]\r\nComPort=7\r\n[Ports]\r\nCOM7=" + sensor.DevicePath() +
                               "\r\n[Log]\r\nMaxFileSize=x\r\n";
  const fs::path ini = dir_ / "krt-n56-setup.ini";
  WriteText(ini, settings);
  const ChildResult r = Run({"--port", "COM7", "--addr", "5", "read-sn"});
  EXPECT_EQ(r.out, "-2\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(FileText(ini), settings);
}

TEST_F(CliTest, LogLimitsComeFromTheWindowsSettings) {
  WriteText(dir_ / "krt-n56-setup.ini", "[Log]\nMaxFileSize=200\nMaxArchives=2\n");
  // Several rotations per run, the last ones while the log ends at exit.
  for (int run = 0; run < 3; ++run) {
    const ChildResult r = RunOnSensor({"--addr", "5", "read-l"});
    EXPECT_EQ(r.out, "12.500\n");
    EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal << "\n" << r.err;
  }
  EXPECT_TRUE(fs::exists(dir_ / "krt-n56-cli.1.zip"));
  EXPECT_LT(fs::file_size(dir_ / "krt-n56-cli.log"), 2000u);
}

TEST_F(CliTest, LogEndsWithABareLineOnEveryPath) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", sensor.DevicePath(), "--addr", "5", "read-l"},
        std::vector<std::string>{"--port", "/dev/krt-no-such-port", "read-l"}}) {
    Run(args);
    const std::string log = CliLog();
    EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
  }
  const std::string log = CliLog();
  for (const char* line : {"[D] Установлен уровень лога: отладка", "[I] Принято: L=12.500",
                           "[D] Порт закрыт", "[E] " /* the missing port */})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(CliTest, InterruptEndsAWaitAtOnce) {
  // The sensor never comes back after the restart: the read-back attempts run
  // for ten reply waits unless interrupted.
  sensor.SetRestartMs(600000);
  ChildProcess cli({cli_.string(), "--port", sensor.DevicePath(), "start", "7"});
  WaitFor([&] { return sensor.GetCounters().restarts > 0; });
  cli.Signal(SIGINT);
  const ChildResult r = cli.Wait();
  EXPECT_EQ(r.exit_code, 1);
  // Stopped after the new address went out: no plain failure, the sensor may have it.
  EXPECT_EQ(FirstLine(r.err), "Принудительное завершение\n");
  EXPECT_NE(r.err.find("Новый адрес 7 уже отправлен датчику, и датчик мог его принять. Прочтите "
                       "его адрес по адресу 0: krt-n56-cli --port " +
                       sensor.DevicePath() + " read-addr.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(FileText(dir_ / "krt-n56-journal.csv")
                .find("Принудительное завершение; датчик мог принять адрес 7"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("Адрес старый\t5\n")) << r.out;
  EXPECT_TRUE(CliLog().ends_with("\r\n\r\n"));
}

}  // namespace
