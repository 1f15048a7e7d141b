// The simulated sensor against mbpoll, an independent Modbus master, and the
// simulator's own program.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "device/modbus.h"
#include "sim/sensor_sim.h"
#include "sim/timed_line.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_of.h"

namespace {

TEST(MbpollPeer, ReadsTheRegisterMap) {
  // Guarded so that a machine without mbpoll skips this check instead of failing it.
  if (std::string(KRT_MBPOLL).empty()) GTEST_SKIP() << "mbpoll is not installed";
  sim::SensorConfig config;
  config.address = 5;
  config.displacement = 12.5f;
  config.temperature = -3.25f;
  config.version = 0x0102;
  config.serial_number = -2;
  sim::SensorSim sensor(config);
  sensor.Start();
  // Each case gives mbpoll's own arguments, a text to look for in its output, and values that turn
  // the run into a write.
  struct Case {
    std::vector<std::string> args;
    const char* expected;                  // in its output
    std::vector<std::string> values = {};  // to write
  };
  // Besides the configured values at their registers, register 21 sits unmapped among them and
  // must raise an exception, and writing 9 to register 24 goes by function 6, which the sensor
  // refuses.
  const Case cases[] = {
      {{"-r", "2", "-t", "4:float", "-B"}, "[2]: \t12.5"},
      {{"-r", "4", "-t", "4:float", "-B"}, "[4]: \t-3.25"},
      {{"-r", "20", "-t", "4"}, "[20]: \t258"},
      {{"-r", "22", "-t", "4:int", "-B"}, "[22]: \t-2"},
      {{"-r", "24", "-t", "4"}, "[24]: \t5"},
      {{"-r", "21", "-t", "4"}, "Illegal data address"},
      {{"-r", "24", "-t", "4"}, "Illegal function", {"9"}},  // a single write is function 6
  };
  for (const auto& c : cases) {
    // RTU at 9600 baud with no parity, slave 5; -0 makes register numbers zero-based, -1 polls
    // once, -o 2 sets the timeout.
    std::vector<std::string> argv = {KRT_MBPOLL, "-m", "rtu", "-b", "9600", "-P", "none",
                                     "-a",       "5",  "-0",  "-1", "-o",   "2"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The device comes after the options and before any values to write, in the order mbpoll takes
    // them.
    argv.push_back(sensor.DevicePath());
    argv.insert(argv.end(), c.values.begin(), c.values.end());
    SCOPED_TRACE(c.expected);
    const ChildResult r = RunChild(argv);
    // Both streams are searched together, so the check does not depend on which stream mbpoll
    // prints a message to.
    EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << r.out << r.err;
  }
}

TEST(SimProgram, ServesItsTerminalWithItsOptionsAndEndsOnSignal) {
  // The link name carries the test's process id, so two test runs at the same time do not share
  // one link.
  const std::string link =
      (std::filesystem::temp_directory_path() / ("krt-sim-link-" + std::to_string(getpid())))
          .string();
  // The same run is repeated for each signal, because either one must end the simulator cleanly
  // and remove its link.
  for (int signal : {SIGINT, SIGTERM}) {
    ChildProcess sim(
        {KRT_SIM_PATH, "--addr", "9", "--l", "-1.5", "--ver", "2.7", "--sn", "77", "--link", link});
    // The simulator's first output line is the terminal it serves; --link must make a symlink to
    // exactly that path.
    const std::string path = sim.ReadLine();
    ASSERT_TRUE(path.starts_with("/dev/")) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    TModbus m;
    m.SetParity(0);
    // The port is opened through the link, which shows that the symlink works as the device.
    m.SetPortName(link);
    m.SetAddress(9);
    m.Open();
    double l = 0;
    uint16_t version = 0;
    int32_t sn = 0;
    m.ReadL(l);
    m.ReadVer(version);
    m.ReadSN(sn);
    m.Close();
    EXPECT_EQ(l, -1.5);
    // --ver 2.7 becomes the register value 0x0207: 2 in the high byte and 7 in the low one.
    EXPECT_EQ(version, 0x0207);
    EXPECT_EQ(sn, 77);

    sim.Signal(signal);
    const ChildResult r = sim.Wait();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // After a clean exit the link must be gone, so a later run can create it again.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
  }
}

// The serial number at address, or the failure's text.
std::string SnAt(TModbus& m, uint8_t address) {
  m.SetAddress(address);
  int32_t sn = 0;
  // Turns success into the serial number and a failure into its text, so tables compare both kinds
  // as plain strings.
  const std::string failure = FailureOf([&] { m.ReadSN(sn); });
  return failure == kNoFailure ? std::to_string(sn) : failure;
}

// Opens the line of a running simulator.
void OpenOn(ChildProcess& sim, TModbus& m) {
  const std::string path = sim.ReadLine();
  // An ASSERT here only returns from OpenOn; the calling test goes on with the port left unopened.
  ASSERT_TRUE(path.starts_with("/dev/")) << path;
  m.SetParity(0);
  m.SetPortName(path);
  m.Open();
}

// With two addresses the second sensor gets the next serial number, so 3 gives 100 and 7 gives
// 101.
TEST(SimProgram, AnswersEachAddressAsItsOwnSensor) {
  ChildProcess sim({KRT_SIM_PATH, "--addr", "3", "--addr", "7", "--sn", "100"});
  TModbus m;
  OpenOn(sim, m);
  EXPECT_EQ(SnAt(m, 3), "100");
  EXPECT_EQ(SnAt(m, 7), "101");
  EXPECT_EQ(SnAt(m, 5), "Таймаут чтения");
  // At address 0 both sensors answer at once and their replies collide on the line.
  const std::string collided = SnAt(m, 0);
  EXPECT_NE(collided, "Таймаут чтения");  // garbage on the line, not silence
  // Position 0 means the first character is not a digit, so the result is a failure text and not a
  // serial number.
  EXPECT_EQ(collided.find_first_not_of("0123456789"), 0u) << collided;
}

TEST(SimProgram, PresentsFreshSensorsOneAfterAnother) {
  ChildProcess sim(
      {KRT_SIM_PATH, "--line", "2", "--sn", "500", "--restart-ms", "0", "--plug-ms", "0"});
  TModbus m;
  OpenOn(sim, m);
  for (uint8_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(int{k});
    const uint8_t target = static_cast<uint8_t>(20 + k);
    EXPECT_EQ(SnAt(m, 0), std::to_string(500 + k));
    m.SetAddress(0);
    // Each sensor is moved off address 0 to 20 or 21, stored and rebooted. The reboot gets no
    // reply, and once it has been read back the sensor is gone.
    m.WriteAddr(target);
    m.SaveSettings();
    EXPECT_EQ(FailureOf([&] { m.Reboot(); }), "Таймаут чтения");
    EXPECT_EQ(SnAt(m, target), std::to_string(500 + k));
    EXPECT_EQ(SnAt(m, target), "Таймаут чтения");  // unplugged once read back
  }
  // Once both sensors have been presented, nothing answers at address 0.
  EXPECT_EQ(SnAt(m, 0), "Таймаут чтения");
}

// Several sensors behind one TCP port keep the time of an RS-485 line: a read
// of two registers takes at least its 8 + 9 characters and the turnaround.
TEST(SimProgram, KeepsTheWireTimeOnATcpLineOfSeveralSensors) {
  ChildProcess sim({KRT_SIM_PATH, "--tcp", "0", "--wire-timing", "--turnaround-ms", "10", "--addr",
                    "3", "--addr", "7", "--sn", "100"});
  const std::string path = sim.ReadLine();
  // --tcp 0 lets the system pick a port, which the simulator prints as its first line.
  ASSERT_TRUE(path.starts_with("tcp://127.0.0.1:")) << path;
  TModbus m;
  m.SetParity(0);
  m.SetPortName(path);
  m.Open();
  for (const auto& [address, sn] : {std::pair{3, "100"}, std::pair{7, "101"}}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SnAt(m, static_cast<uint8_t>(address)), sn);
    // The character time is converted to microseconds before being added to the 10 ms turnaround,
    // so no fraction of a millisecond is lost.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::microseconds(static_cast<int64_t>(1000 * sim::CharsMs(8 + 9))) +
                  std::chrono::milliseconds(10));
  }
}

TEST(SimProgram, RefusesABadCommandLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--addr", "0"},
      {"--addr", "256"},
      {"--l", "abc"},
      {"--fault", "sometimes"},
      {"--ver", "1.300"},
      {"--bogus", "1"},
      {"--restart-ms", "-1"},
      {"--addr"},
      {"--line", "0"},
      {"--line", "2", "--addr", "3", "--addr", "4"},
      {"--turnaround-ms", "-1"},
      {"--turnaround-ms", "3ms"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {KRT_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    SCOPED_TRACE(args[0]);
    const ChildResult r = RunChild(argv);
    // Exit code 2 marks a bad command line, and the usage text then goes to stderr only.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("Использование: krt-n56-sim"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  const ChildResult zero = RunChild({KRT_SIM_PATH, "--addr", "0"});
  EXPECT_TRUE(zero.err.starts_with("недопустимое значение ключа --addr: 0\n")) << zero.err;
  // A device that cannot be opened ends with 1 rather than 2, which keeps failures at run time
  // apart from usage errors.
  const ChildResult missing = RunChild({KRT_SIM_PATH, "--device", "/nonexistent/tty"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err, "");
}

// The help and the errors in the language of --lang, else of the system.
TEST(SimProgram, SpeaksTheLanguageOfTheRun) {
  const std::string russian = RunChild({KRT_SIM_PATH, "--help"}).out;
  EXPECT_TRUE(russian.starts_with("Использование: krt-n56-sim [ключи]\n")) << russian;
  ChildResult r = RunChild({KRT_SIM_PATH, "--lang", "en", "--help"});
  EXPECT_TRUE(r.out.starts_with("Usage: krt-n56-sim [options]\n")) << r.out;
  EXPECT_NE(r.out.find("  --lang ru|en "), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 0);
  const std::string english = r.out;
  // Changes the test process's own environment, which the children below inherit.
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(RunChild({KRT_SIM_PATH, "--help"}).out, english);
  EXPECT_EQ(RunChild({KRT_SIM_PATH, "--help", "--lang=ru"}).out, russian);
  r = RunChild({KRT_SIM_PATH, "--addr", "0"});
  // LANG is set back right after the last run that needs English; the runs that follow take
  // C.UTF-8, where the simulator speaks Russian.
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "invalid value of option --addr: 0\n" + english);
  r = RunChild({KRT_SIM_PATH, "--lang", "xx", "--help"});
  EXPECT_EQ(r.exit_code, 2);
  // An unknown --lang is refused in the default language, followed by the full help in that
  // language.
  EXPECT_EQ(r.err, "--lang: \"xx\" — такого языка нет; допустимо ru, en\n" + russian);
  EXPECT_EQ(r.out, "");
}

}  // namespace
