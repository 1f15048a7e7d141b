// The programs as a hostile world meets them: output nobody reads, hang-ups
// and interrupts mid-sequence, a killed owner of the port, devices that are no
// serial line, the program's own terminal as a port, and settings files that
// are huge, strange, linked, private or written with odd line ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/exe_path.h"
#include "platform/os_error.h"
#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/cli_folder.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/file_text.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// The log of a run ends with "Порт закрыт" (when the port was opened) and the
// bare line of the end.
void ExpectLogComplete(const std::string& log, bool port_opened = true) {
  EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
  if (port_opened) {
    EXPECT_NE(log.find("[D] Порт закрыт\r\n"), std::string::npos) << log;
  }
}

// Each test in a folder of its own with its own copies of the programs, so the
// log and the settings file beside them are its own.
class ProgramFaults : public CliFolder {
 protected:
  void SetUp() override {
    CliFolder::SetUp();
    sensor_.Start();
  }
  std::vector<std::string> CliOnSensor(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--port", sensor_.DevicePath()});
    return Cli(args);
  }
  sim::SensorSim sensor_{[] {
    sim::SensorConfig c;
    c.address = 5;
    c.restart_ms = 300;
    return c;
  }()};
};

TEST_F(ProgramFaults, OutputNobodyReadsEndsTheRunWithExit1AndTheLogWhole) {
  // As "krt-n56-cli start 7 | head -1" after head has gone.
  const ChildResult r =
      RunChild(CliOnSensor({"start", "7"}), 60000, ChildProcess::Output::kNobodyReads);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Вывод не записан: " + platform::ErrorText(EPIPE) + "\n");
  // The sequence itself ran to its end.
  EXPECT_EQ(sensor_.Address(), 7);
  const std::string log = CliLog();
  ExpectLogComplete(log);
  EXPECT_NE(log.find("[E] Вывод не записан: "), std::string::npos) << log;
}

TEST_F(ProgramFaults, HangUpOrInterruptBetweenRestartAndReadBackEndsCleanly) {
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // A sensor that never comes back: without the signal, ten read-back waits.
    sim::SensorConfig config;
    config.restart_ms = 600000;
    sim::SensorSim sensor(config);
    sensor.Start();
    fs::remove(dir_ / "krt-n56-cli.log");
    ChildProcess cli(Cli({"--port", sensor.DevicePath(), "start", "7"}));
    ASSERT_TRUE(WaitFor([&] { return sensor.GetCounters().restarts > 0; }));
    cli.Signal(sig);
    const ChildResult r = cli.Wait();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    // The address had gone out: the sensor may have it, and the run says so.
    EXPECT_TRUE(r.err.starts_with("Принудительное завершение\nПорт " + sensor.DevicePath()))
        << r.err;
    EXPECT_NE(r.err.find("Новый адрес 7 уже отправлен датчику"), std::string::npos) << r.err;
    ExpectLogComplete(CliLog());
  }
}

TEST_F(ProgramFaults, APortNameNeverMakesALineOfItsOwnInTheLog) {
  const std::string names[] = {
      "/x\r\n17.12.2026 01:00:00: [I] Принято: L=99.999",  // a reading, forged
      "/x\x1b[2J\x1b]0;title\x07",                         // terminal escapes
      "/x\xff\xfe\xc3(",                                   // no UTF-8
  };
  for (const std::string& name : names) {
    const ChildResult r = RunChild(Cli({"--port", name, "read-l"}));
    EXPECT_EQ(r.exit_code, 1);
  }
  // Every line is one the tool wrote: a time stamp, a level, text without
  // controls; or bare, at the end of a run.
  const std::string log = CliLog();
  ASSERT_TRUE(log.ends_with("\r\n"));
  size_t lines = 0;
  for (size_t start = 0; start < log.size(); ++lines) {
    const size_t end = log.find("\r\n", start);
    const std::string line = log.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    EXPECT_TRUE(line.size() > 24 && line[2] == '.' && line[5] == '.' && line[10] == ' ' &&
                line.compare(19, 3, ": [") == 0 && line[23] == ']')
        << line;
    EXPECT_FALSE(line.starts_with("17.12.2026 01:00:00")) << line;
    EXPECT_EQ(
        std::count_if(line.begin(), line.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
        0)
        << line;
    EXPECT_EQ(line.find('\xff'), std::string::npos) << line;
  }
  EXPECT_GE(lines, 3 * 3u);
}

// The pseudo-terminal of the simulated sensor as another program sees it.
class Terminal {
 public:
  explicit Terminal(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST_F(ProgramFaults, AKilledOwnerLeavesThePortFreeAndRunsPutBackTheLineSettings) {
  const Terminal line(sensor_.DevicePath());
  ASSERT_GE(line.fd(), 0);
  // Line settings of someone else's: a cooked terminal at 4800.
  termios mine{};
  ASSERT_EQ(tcgetattr(line.fd(), &mine), 0);
  mine.c_lflag |= ICANON | ECHO;
  mine.c_iflag |= ICRNL;
  cfsetispeed(&mine, B4800);
  cfsetospeed(&mine, B4800);
  ASSERT_EQ(tcsetattr(line.fd(), TCSANOW, &mine), 0);

  ChildResult r = RunChild(CliOnSensor({"--addr", "5", "read-l"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  termios after{};
  ASSERT_EQ(tcgetattr(line.fd(), &after), 0);
  EXPECT_EQ(after.c_lflag, mine.c_lflag);
  EXPECT_EQ(after.c_iflag, mine.c_iflag);
  EXPECT_EQ(after.c_oflag, mine.c_oflag);
  EXPECT_EQ(after.c_cflag, mine.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), B4800);

  // Killed while it holds the port, in the middle of "Пуск".
  ChildProcess cli(CliOnSensor({"start", "7"}));
  ASSERT_TRUE(WaitFor([&] { return sensor_.GetCounters().requests >= 3; }));
  cli.Signal(SIGKILL);
  EXPECT_EQ(cli.Wait().signal, SIGKILL);
  // The terminal is not left exclusive (which refuses every opener but root)...
  int exclusive = -1;
  ASSERT_EQ(ioctl(line.fd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  // ...and the claim went with the process.
  const Terminal other(sensor_.DevicePath());
  EXPECT_EQ(flock(other.fd(), LOCK_EX | LOCK_NB), 0);
  flock(other.fd(), LOCK_UN);
  r = RunChild(CliOnSensor({"--addr", "0", "read-addr"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(ProgramFaults, ADeviceThatIsNoSerialLineIsRefusedUntouched) {
  const fs::path plain = dir_ / "plain-file";
  WriteText(plain, "");
  for (const std::string& path : {std::string("/dev/null"), plain.string()}) {
    SCOPED_TRACE(path);
    const std::string text = "Устройство не является последовательным портом: " + path;
    const ChildResult r = RunChild(Cli({"--port", path, "read-l"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.starts_with(text + "\nПорт " + path + ", адрес 0. Порт " + path +
                                  " не открылся как порт датчика: выберите порт"))
        << r.err;
    const std::string log = CliLog();
    EXPECT_NE(log.find("[E] " + text + "\r\n"), std::string::npos) << log;
    ExpectLogComplete(log, false);
  }
  EXPECT_EQ(fs::file_size(plain), 0u);
}

// The program run in a terminal of its own (its controlling terminal), as a
// person runs it; what it writes to that terminal comes back here.
struct TerminalRun {
  std::string screen;
  int status = -1;
  termios after{};
};

// make_args gets the terminal's own name.
template <typename MakeArgs>
TerminalRun RunInTerminal(MakeArgs make_args) {
  TerminalRun run;
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return run;
  // Everything the child needs is made before the fork: other threads run here.
  const std::vector<std::string> argv = make_args(std::string(name));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(126);  // a session of its own, the terminal its own
    execv(args[0], args.data());
    _exit(127);
  }
  // The slave stays open here, so the terminal and its settings outlive the child.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto drain = [&] {
    char buf[512];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
      run.screen.append(buf, static_cast<size_t>(n));
  };
  fcntl(master, F_SETFL, O_NONBLOCK);
  while (pid > 0) {
    if (waitpid(pid, &run.status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > guard) {
      kill(pid, SIGKILL);
      waitpid(pid, &run.status, 0);
      break;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) drain();
  }
  drain();
  tcgetattr(slave, &run.after);
  close(slave);
  close(master);
  return run;
}

TEST_F(ProgramFaults, TheTerminalItRunsInIsNeverTakenForAPort) {
  const std::string cli = cli_.string();
  for (const bool by_its_own_name : {false, true}) {
    SCOPED_TRACE(by_its_own_name);
    const TerminalRun run = RunInTerminal([&](const std::string& own) {
      return std::vector<std::string>{cli, "--port", by_its_own_name ? own : "/dev/tty", "read-l"};
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.screen;
    EXPECT_NE(run.screen.find("Это терминал, в котором работает программа, а не порт датчика: "),
              std::string::npos)
        << run.screen;
    // No request frame (address 0, function 3) reached the screen...
    EXPECT_EQ(run.screen.find(std::string("\x00\x03\x00\x02\x00\x02", 6)), std::string::npos);
    // ...and the terminal is as a person left it: cooked, echoing.
    EXPECT_TRUE(run.after.c_lflag & ICANON);
    EXPECT_TRUE(run.after.c_lflag & ECHO);
  }
}

TEST_F(ProgramFaults, AHugeOrStrangeSettingsFileIsSetAsideAtOnce) {
  const fs::path ini = dir_ / "krt-n56-setup.ini";
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    const char* problem;
  };
  const Case cases[] = {
      {"50 MB of blank lines",
       [](const fs::path& p) {
         WriteText(p, "");
         fs::resize_file(p, 50u << 20);  // sparse: cheap to make, not to read
       },
       "Файл настроек больше 1 МБ и не прочитан"},
      // Opening a FIFO for reading waits for a writer that never comes.
      {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); },
       "Файл настроек не является обычным файлом"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ini);
    c.make(ini);
    const ChildResult r = RunChild(CliOnSensor({"--addr", "5", "read-l"}), 30000);
    EXPECT_EQ(r.out, "12.500\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "krt-n56-cli: " + std::string(c.problem) +
                         ", взяты значения по умолчанию: " + ini.string() + "\n");
  }
}

TEST_F(ProgramFaults, AJournalThatIsNoRegularFileIsRefusedAndTheSensorConfiguredAtOnce) {
  const fs::path journal = dir_ / "krt-n56-journal.csv";
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      // Opening a FIFO for writing waits for a reader that never comes.
      {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }},
      {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  int address = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(journal);
    c.make(journal);
    const auto begun = std::chrono::steady_clock::now();
    const ChildResult r = RunChild(CliOnSensor({"start", std::to_string(address)}), 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(sensor_.Address(), address);
    const std::string refusal =
        "Журнал наладки не записан: " + journal.string() + ": Не является обычным файлом";
    EXPECT_EQ(r.err, refusal + "\n");
    EXPECT_NE(CliLog().find("[E] " + refusal + "\r\n"), std::string::npos);
    ++address;
  }
  fs::remove(journal);
}

TEST_F(ProgramFaults, WatchAndLineEndAtTheFirstOutputNobodyReads) {
  // As "watch | head -2" after head has gone: every write fails from the first.
  const auto begun = std::chrono::steady_clock::now();
  ChildResult r =
      RunChild(CliOnSensor({"--addr", "5", "watch"}), 20000, ChildProcess::Output::kNobodyReads);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Вывод не записан: " + platform::ErrorText(EPIPE) + "\n");
  ExpectLogComplete(CliLog());
  EXPECT_LT(sensor_.GetCounters().requests, 20u) << "it went on polling";

  // The line after its first sensor: nobody sees the result, no second one is configured.
  fs::remove(dir_ / "krt-n56-cli.log");
  sim::SensorSim line{[] {
    sim::SensorConfig c;
    c.address = 0;
    c.restart_ms = 50;
    return c;
  }()};
  line.Start();
  r = RunChild(Cli({"--port", line.DevicePath(), "line", "10", "12"}), 30000,
               ChildProcess::Output::kNobodyReads);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  ExpectLogComplete(CliLog());
}

TEST_F(ProgramFaults, DeviceStringsNeverAddALineColumnOrEscapeToListPorts) {
  FakeTree tree("-hostile");
  // Strings a USB device reports about itself, and a by-id name made of them.
  tree.AddUsbSerial("ttyUSB0", {"0403", "6001", "A5\tX", "FTDI", "UART\x1b]0;owned\x07\x1b[2J"},
                    "usb-x\nCOM9\tforged");
  setenv("KRT_N56_SYS_ROOT", tree.Roots().sys.c_str(), 1);
  setenv("KRT_N56_DEV_ROOT", tree.Roots().dev.c_str(), 1);
  const ChildResult r = RunChild(Cli({"list-ports"}));
  unsetenv("KRT_N56_SYS_ROOT");
  unsetenv("KRT_N56_DEV_ROOT");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(r.out.ends_with("\n"));
  EXPECT_EQ(r.out.find("\nCOM9"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = r.out.substr(start, end - start);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
  }
  EXPECT_NE(r.out.find("usb-x\\nCOM9\\tforged"), std::string::npos) << r.out;
}

TEST_F(ProgramFaults, ALinkPlacedInAFolderOthersWriteIsNeverFollowed) {
  // Someone else's file, linked as the log and the journal by whoever may write the folder.
  const fs::path victim = dir_ / "victim";
  fs::create_directory(victim);
  WriteText(victim / "private", "mine\n");
  fs::permissions(victim / "private", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(victim / "private", dir_ / "krt-n56-cli.log");
  fs::create_symlink(victim / "private", dir_ / "krt-n56-journal.csv");
  const ChildResult r = RunChild(CliOnSensor({"start", "7"}), 30000);
  EXPECT_EQ(sensor_.Address(), 7);
  EXPECT_EQ(FileText(victim / "private"), "mine\n");
  const std::string refusal =
      "Символическая ссылка в папке, открытой для записи другим пользователям";
  EXPECT_NE(r.err.find("Журнал наладки не записан: " + (dir_ / "krt-n56-journal.csv").string() +
                       ": " + refusal + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(FileText(dir_ / "fatal.log").find(refusal), std::string::npos);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

TEST_F(ProgramFaults, AnArchiveIsAsPrivateAsTheLogItPacks) {
  const fs::path log = dir_ / "krt-n56-cli.log";
  WriteText(log, std::string(4000, 'x') + "\r\n");
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
  WriteText(dir_ / "krt-n56-setup.ini", "[Log]\nMaxFileSize=1000\nMaxArchives=3\n");
  EXPECT_EQ(RunChild(CliOnSensor({"--addr", "5", "read-l"})).exit_code, 0);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "krt-n56-cli.1.zip"); }));
  EXPECT_EQ(fs::status(dir_ / "krt-n56-cli.1.zip").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
