#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace platform {

bool OpenFolder(const std::string& dir) {
  // The exec's failure comes back through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  char opener[] = "xdg-open";
  std::string arg = dir;
  char* const argv[] = {opener, arg.data(), nullptr};
  // Only async-signal-safe calls after fork: the log writer's thread may hold locks.
  const pid_t child = fork();
  if (child == 0) {
    // The file manager is the grandchild, so nobody has to wait for it.
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(opener, argv);
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    SetLastError(error);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == sizeof error) {
    SetLastError(error);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    SetLastError(EAGAIN);
    return false;
  }
  return true;
}

}  // namespace platform
