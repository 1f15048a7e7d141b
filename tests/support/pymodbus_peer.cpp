/*
 * Starts a Python script as a child with its stdin and stdout on pipes, and takes the first line
 * it prints as the peer's path. The stdout pipe is closed once that line is read. The stdin pipe
 * stays open in stdin_ until the destructor closes it and reaps the child with waitpid.
 */
#include "tests/support/pymodbus_peer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

PymodbusPeer::PymodbusPeer(const std::string& script, const std::vector<std::string>& args) {
  int in[2], out[2];
  // If a pipe cannot be made, pid_ stays -1 and path_ empty, so Path reports that the peer did not
  // start.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 copies on descriptors 0 and 1 lose close-on-exec, so only these reach the script
  // while the O_CLOEXEC originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  pid_ = pid;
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

PymodbusPeer::~PymodbusPeer() {
  if (stdin_ >= 0) close(stdin_);
  if (pid_ > 0) waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}
