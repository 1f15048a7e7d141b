/*
 * Starts a program with posix_spawn, with its stdout and stderr on pipes, and gathers what it
 * writes. Pump polls both pipes, appends whatever arrives to out_buf_ and err_buf_, and closes a
 * pipe at its end or on a read error. ReadLine hands out stdout a line at a time and advances
 * out_taken_. Wait drains both pipes, reaps the child and returns what ReadLine has not handed
 * out. pid_ of -1 marks that there is no child left to kill or reap, and Wait, the destructor and
 * a failed spawn all rely on it.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

// Passed to posix_spawn so that each child inherits the test's current environment, including LANG
// as a test changes it with setenv.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because a negative timeout would make poll wait with no limit.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Output output) {
  int out[2], err[2];
  // With O_CLOEXEC no pipe end leaks into a program started later; dup2 in the child gives fds 1
  // and 2 copies without that flag, so they survive the exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Closing the read end before the spawn means the child's writes to stdout find no reader from
  // its very first write.
  if (output == Output::kNobodyReads) {
    close(out[0]);
    out[0] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child starts with default signal actions whatever the test runner ignores.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  // The default-action set and the empty mask only apply once the matching flags are set below.
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // args[0] is taken as a path, not looked up in PATH, so argv must name the program by its full
  // or relative path.
  const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent drops its write ends, so a read returns 0 once the child has closed its own ends;
  // otherwise Pump would never see the end.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // pid_ is reset so that nothing later tries to kill or reap a process that never started.
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot run " + argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// Returns false only when both pipes are closed; a timeout or a failed poll still returns true, so
// callers bound the loop with their own deadline.
bool ChildProcess::Pump(int timeout_ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  int open = 0;
  for (auto& f : fds) open += f.fd >= 0;
  if (open == 0) return false;
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  int* ends[2] = {&out_, &err_};
  std::string* bufs[2] = {&out_buf_, &err_buf_};
  for (int i = 0; i < 2; ++i) {
    // POLLHUP and POLLERR are read as well, so the end of a pipe shows up as a read of 0 and the
    // pipe gets closed.
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[4096];
    const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) {
      bufs[i]->append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return true;
}

// Lines are looked up from out_taken_ onward; out_buf_ is never trimmed. An empty result can mean
// an empty line, the deadline, or both pipes at their end.
std::string ChildProcess::ReadLine(int guard_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  for (;;) {
    const size_t eol = out_buf_.find('\n', out_taken_);
    if (eol != std::string::npos) {
      std::string line = out_buf_.substr(out_taken_, eol - out_taken_);
      out_taken_ = eol + 1;
      return line;
    }
    if (MsLeft(deadline) == 0 || !Pump(MsLeft(deadline))) return {};
  }
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(static_cast<pid_t>(pid_), signal);
}

// The pid > 0 test keeps kill from reaching process groups, as it would with 0 or -1.
bool SendSignal(int64_t pid, int signal) {
  return pid > 0 && kill(static_cast<pid_t>(pid), signal) == 0;
}

// Pumps until both pipes close; at the deadline the child gets SIGKILL and pumping stops, and then
// waitpid blocks until the child is reaped.
ChildResult ChildProcess::Wait(int guard_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  while (Pump(MsLeft(deadline))) {
    if (MsLeft(deadline) == 0) {
      kill(static_cast<pid_t>(pid_), SIGKILL);
      break;
    }
  }
  ChildResult result;
  int status = 0;
  if (pid_ > 0 && waitpid(static_cast<pid_t>(pid_), &status, 0) == pid_) {
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  // Cleared so that the destructor neither kills nor reaps this child a second time.
  pid_ = -1;
  // Leaves out whatever ReadLine has already handed out.
  result.out = out_buf_.substr(out_taken_);
  result.err = err_buf_;
  return result;
}

// Wait clears pid_, so the destructor that runs when child goes out of scope only closes the
// pipes.
ChildResult RunChild(const std::vector<std::string>& argv, int guard_ms,
                     ChildProcess::Output output) {
  ChildProcess child(argv, output);
  return child.Wait(guard_ms);
}
