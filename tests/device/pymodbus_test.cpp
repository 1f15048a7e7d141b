// The link against a Modbus RTU slave we did not write: pymodbus on a
// pseudo-terminal, run by the system's Python as a child process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/modbus.h"
#include "log/failure.h"

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The peer script as a child; closing its stdin ends it.
class PymodbusPeer {
 public:
  PymodbusPeer() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(kPython), const_cast<char*>(KRT_PYMODBUS_PEER), nullptr};
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* from = fdopen(out[0], "r");
    char line[256] = {};
    if (from && std::fgets(line, sizeof line, from)) path_ = line;
    if (from) std::fclose(from);
    while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
  }
  ~PymodbusPeer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string path_;
};

TEST(Pymodbus, EveryCommandAgainstAnIndependentSlave) {
  if (std::system("/usr/bin/python3 -c 'import pymodbus, serial_asyncio' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-pymodbus and python3-serial-asyncio are not installed";
  }
  PymodbusPeer peer;
  ASSERT_FALSE(peer.Path().empty()) << "the pymodbus peer did not start";
  TModbus link;
  link.SetParity(0);
  link.SetPortName(peer.Path());
  for (const uint8_t address : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(int{address});
    link.SetAddress(address);
    link.Open();
    double l = 0, t = 0;
    uint16_t version = 0;
    int32_t serial_number = 0;
    uint8_t bus_address = 0;
    link.ReadL(l);
    link.ReadT(t);
    link.ReadVer(version);
    link.ReadSN(serial_number);
    link.ReadAddr(bus_address);
    EXPECT_EQ(l, 12.5);
    EXPECT_EQ(t, 21.5);
    EXPECT_EQ(version, 0x0102);
    EXPECT_EQ(serial_number, 123456);
    EXPECT_EQ(bus_address, address == 1 ? 7 : 9);
    link.WriteAddr(9);
    link.ReadAddr(bus_address);
    EXPECT_EQ(bus_address, 9);  // the slave stored it
    link.SaveSettings();
    link.Reboot();
    link.Close();
  }
}

}  // namespace
