// krt-n56-cli as scripts run it, against the simulated sensor on a pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/exe_path.h"
#include "platform/os_error.h"
#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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

const char kUsage[] = "Usage: krt-n56-cli";

// Each test gets its own copy of the program, so the log and settings file
// beside it are its own.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(platform::ExecutableDir()) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cli_ = dir_ / "krt-n56-cli";
    fs::copy_file(KRT_CLI_PATH, cli_);
    sensor.Start();
  }

  ChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), cli_.string());
    return RunChild(args);
  }
  ChildResult RunOnSensor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sensor.DevicePath()});
    return Run(args);
  }
  std::string LogText() const { return ReadFile(dir_ / "krt-n56-cli.log"); }

  fs::path dir_;
  fs::path cli_;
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
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  EXPECT_EQ(sensor.GetCounters().restarts, 1u);
  EXPECT_EQ(sensor.PendingAddress(), 9);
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

TEST_F(CliTest, StartStopsAtAFailureWithTheRowsSoFar) {
  sensor.SetFault(sim::Fault::kSilent);
  const ChildResult r = RunOnSensor({"start", "7"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Таймаут чтения\n");
  EXPECT_EQ(r.exit_code, 1);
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

TEST_F(CliTest, RebootFailsOnAnythingButTheSilenceOfARestart) {
  sensor.SetFault(sim::Fault::kException);
  ChildResult r = RunOnSensor({"--addr", "5", "reboot"});
  EXPECT_EQ(r.err, "Ошибка данных\n");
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
    EXPECT_TRUE(r.err.starts_with("Не удалось вывести результат: ")) << r.err;
    // Nothing meant for stdout went into the log instead.
    EXPECT_EQ(LogText().find("12.500\n"), std::string::npos);
  }
}

TEST_F(CliTest, APortThatDoesNotExistGivesTheSystemText) {
  const ChildResult r = Run({"--port", "/dev/krt-no-such-port", "read-l"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, platform::ErrorText(ENOENT) + "\n");
}

TEST_F(CliTest, PortNamesComeFromTheWindowsSettingsWhichStayUntouched) {
  const std::string settings = "[Setup]\r\nComPort=7\r\n[Ports]\r\nCOM7=" + sensor.DevicePath() +
                               "\r\n[Log]\r\nMaxFileSize=x\r\n";
  const fs::path ini = dir_ / "krt-n56-setup.ini";
  std::ofstream(ini, std::ios::binary) << settings;
  const ChildResult r = Run({"--port", "COM7", "--addr", "5", "read-sn"});
  EXPECT_EQ(r.out, "-2\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(ini), settings);
}

TEST_F(CliTest, LogLimitsComeFromTheWindowsSettings) {
  std::ofstream(dir_ / "krt-n56-setup.ini", std::ios::binary)
      << "[Log]\nMaxFileSize=200\nMaxArchives=2\n";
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
    const std::string log = LogText();
    EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
  }
  const std::string log = LogText();
  for (const char* line : {"[D] Установлен уровень лога: отладка", "[I] Принято: L=12.500",
                           "[D] Порт закрыт", "[E] " /* the missing port */})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(CliTest, InterruptEndsAWaitAtOnce) {
  // The sensor never comes back after the restart: the read-back attempts run
  // for ten reply waits unless interrupted.
  sensor.SetRestartMs(600000);
  ChildProcess cli({cli_.string(), "--port", sensor.DevicePath(), "start", "7"});
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sensor.GetCounters().restarts == 0 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  cli.Signal(SIGINT);
  const ChildResult r = cli.Wait();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Принудительное завершение\n");
  EXPECT_TRUE(r.out.ends_with("Адрес старый\t5\n")) << r.out;
  EXPECT_TRUE(LogText().ends_with("\r\n\r\n"));
}

}  // namespace
