#pragma once
// A PostgreSQL 15 server of the test's own (Debian's postgresql-15): a
// cluster made by initdb in a fresh temporary folder, on a free loopback port, its
// socket in that folder, run as "nobody" when the test runs as root. Logins
// over TCP take a password (scram); the cluster's owner "krt" has "secret".
// Stopped, whatever became of it, when the object goes.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

class TPgServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";

  TPgServer() {
    // Short, for the socket's path (107 bytes at most), and reachable by nobody.
    char dir[] = "/tmp/krt-pg-XXXXXX";
    if (!mkdtemp(dir)) ADD_FAILURE() << "no temporary folder";
    dir_ = dir;
    std::filesystem::permissions(dir_, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    Own(dir_);
    port_ = FreePort();
    std::ofstream(dir_ / "pw") << "secret\n";
    Own(dir_ / "pw");
    Run(std::string(kBin) + "initdb -D " + Data() + " -U krt --pwfile=" + (dir_ / "pw").string() +
        " --auth-local=trust --auth-host=scram-sha-256 >" + (dir_ / "initdb.log").string() +
        " 2>&1");
    // The free port may be taken by another test between choosing and binding:
    // a new one then, as often as that happens in a row.
    bool started = TryStart();
    for (int attempt = 0;
         !started && attempt < 5 && Log().find("Address already in use") != std::string::npos;
         ++attempt) {
      port_ = FreePort();
      started = TryStart();
    }
    if (!started) ADD_FAILURE() << "the server did not start:\n" << Log();
  }
  ~TPgServer() {
    Thaw();
    Ctl("stop -m immediate");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TPgServer(const TPgServer&) = delete;
  TPgServer& operator=(const TPgServer&) = delete;

  int Port() const { return port_; }
  std::string Conninfo(const std::string& user = "krt",
                       const std::string& password = "secret") const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=" + user +
           " password=" + password;
  }
  void Start() {
    // The lock files of a server that was killed name a process that is gone.
    if (const pid_t pid = Pid(); pid > 0 && !Alive(pid)) {
      const std::string socket = ".s.PGSQL." + std::to_string(port_);
      for (const auto& file :
           {dir_ / "data" / "postmaster.pid", dir_ / socket, dir_ / (socket + ".lock")})
        std::filesystem::remove(file);
    }
    if (!TryStart()) ADD_FAILURE() << "the server did not start:\n" << Log();
  }
  void Stop() { Ctl("stop -m fast"); }
  // The postmaster killed outright, as by a power cut of the server.
  // The server killed outright, its backends with it, as by a power cut; its
  // lock file stays, as a power cut leaves it.
  void Kill() {
    const pid_t postmaster = Pid();
    ASSERT_GT(postmaster, 0);
    std::vector<pid_t> killed = {postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, name, state;
      pid_t parent = 0;
      if (stat >> pid >> name >> state >> parent && parent == postmaster)
        killed.push_back(std::atoi(pid.c_str()));
    }
    for (pid_t pid : killed) ::kill(pid, SIGKILL);
    // Gone, or left unreaped by whoever adopted them: either holds nothing.
    for (pid_t pid : killed)
      while (Alive(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void Freeze() { Signal(SIGSTOP); }
  void Thaw() { Signal(SIGCONT); }

  // psql over the socket as krt: the output of sql, unaligned, no header.
  std::string Sql(const std::string& sql) const {
    const auto out = dir_ / "psql.out";
    const auto script = dir_ / "psql.sql";
    std::ofstream(script) << sql << ";\n";
    const std::string command = std::string(kBin) + "psql -X -q -A -t -v ON_ERROR_STOP=1 -h " +
                                dir_.string() + " -p " + std::to_string(port_) +
                                " -U krt -d postgres -f " + script.string() + " >" + out.string() +
                                " 2>&1";
    EXPECT_EQ(std::system(AsOwner(command).c_str()), 0) << sql;
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  std::string Data() const { return (dir_ / "data").string(); }
  bool TryStart() const {
    std::filesystem::remove(dir_ / "server.log");
    return Ctl("start -w -l " + (dir_ / "server.log").string()) == 0;
  }
  std::string Log() const {
    std::ifstream in(dir_ / "server.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static bool Root() { return geteuid() == 0; }
  static std::string AsOwner(const std::string& command) {
    return Root() ? "runuser -u nobody -- sh -c '" + command + "'" : command;
  }
  static void Own(const std::filesystem::path& p) {
    if (Root()) {
      ASSERT_EQ(std::system(("chown nobody " + p.string()).c_str()), 0);
    }
  }
  void Run(const std::string& command) const {
    ASSERT_EQ(std::system(AsOwner(command).c_str()), 0) << command;
  }
  int Ctl(const std::string& what) const {
    return std::system(AsOwner(std::string(kBin) + "pg_ctl -D " + Data() + " -o \"-p " +
                               std::to_string(port_) + " -k " + dir_.string() +
                               " -c listen_addresses=127.0.0.1\" " + what + " >/dev/null 2>&1")
                           .c_str());
  }
  static bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return stat >> id >> name >> state && state != "Z";
  }
  void Signal(int signal) const {
    if (const pid_t pid = Pid(); pid > 0) ::kill(pid, signal);
  }
  pid_t Pid() const {
    std::ifstream in(dir_ / "data" / "postmaster.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }
  static int FreePort() {
    const auto listener = platform::Listener::Listen(0);
    return listener ? listener->Port() : 0;
  }

  std::filesystem::path dir_;
  int port_ = 0;
};
