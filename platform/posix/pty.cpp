/*
 * Creates a raw pseudo-terminal pair, opens terminal devices in raw mode, moves bytes over such
 * descriptors with bounded waits, and places or removes symbolic links. Pty keeps its master,
 * slave and slave path only after every step of the setup succeeds, so Valid() is false after any
 * failure. ReadWithin watches a stop handle beside the line, and WriteBytes loops until every byte
 * is written or one overall deadline passes.
 */
#include "platform/posix/pty.h"

#include "platform/posix/fd.h"
#include "platform/posix/poll_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform {

using posix::Fd;
using posix::NowMs;
using posix::PollFor;

namespace {

// Zero VMIN and VTIME make a read return at once with whatever has arrived, even nothing. CLOCAL
// ignores the modem lines, and hardware flow control is cleared, so the line runs fixed at 9600
// bit/s, 8N1.
bool MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0) return false;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

Pty::Pty() {
  FileHandle master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  // Each early return leaves the members empty, which keeps Valid() false.
  if (!master.Valid() || grantpt(Fd(master.Get())) != 0 || unlockpt(Fd(master.Get())) != 0) return;
  char name[PATH_MAX];
  if (ptsname_r(Fd(master.Get()), name, sizeof name) != 0) return;
  FileHandle slave(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!slave.Valid() || !MakeRaw(Fd(slave.Get()))) return;
  master_ = std::move(master);
  slave_ = std::move(slave);
  slave_path_ = name;
}

FileHandle OpenRawLine(const std::string& path) {
  FileHandle fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return fd;
  if (!isatty(Fd(fd.Get())) || !MakeRaw(Fd(fd.Get()))) {
    // Keeps any errno that isatty or MakeRaw set; ENOTTY is used only when errno is still zero.
    if (errno == 0) errno = ENOTTY;
    fd.Close();
  }
  return fd;
}

int ReadWithin(int fd, uint8_t* buffer, size_t size, int timeout_ms, NativeHandle stop) {
  // The stop handle sits first, so a stop wins even when data is also waiting.
  pollfd fds[2] = {{posix::Fd(stop), POLLIN, 0}, {fd, POLLIN, 0}};
  const int rc = PollFor(fds, 2, timeout_ms);
  if (rc < 0) return -1;
  if (fds[0].revents & POLLIN) return kReadStopped;
  if (rc == 0) return kReadTimeout;
  if (fds[1].revents & POLLNVAL) {
    errno = EBADF;
    return -1;
  }
  ssize_t n;
  do {
    n = read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return static_cast<int>(n);
  if (n == 0 || errno == EAGAIN) {
    // Ready but empty: a hang-up of a real line; let the caller pace itself.
    errno = EIO;
  }
  return -1;
}

bool WriteBytes(int fd, const uint8_t* data, size_t count, int timeout_ms) {
  // One deadline covers the whole write. With 500 ms, a first wait of 300 ms leaves 200 ms for
  // later waits.
  const int64_t deadline = NowMs() + timeout_ms;
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n > 0) {
      data += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only EAGAIN or a write of nothing reaches the wait below; any other error fails at once.
    if (n < 0 && errno != EAGAIN) return false;
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    // A poll that merely times out loops back, and the deadline check above then ends the write
    // with ETIMEDOUT.
    if (PollFor(&p, 1, static_cast<int>(left)) < 0) return false;
  }
  return true;
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  // The process id keeps temporary names of two processes apart. The rename replaces any existing
  // link in one step, so the link always names either the old target or the new one.
  const std::string temp = link + ".tmp" + std::to_string(getpid());
  // Clears a name left behind by an earlier process with the same id.
  unlink(temp.c_str());
  if (symlink(target.c_str(), temp.c_str()) != 0) return false;
  if (rename(temp.c_str(), link.c_str()) != 0) {
    // Saved so that the unlink cannot overwrite the rename's error.
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  return true;
}

bool RemoveSymlink(const std::string& link) {
  struct stat st {};
  // lstat inspects the link itself, not its target, so a regular file at that name is refused,
  // never removed.
  if (lstat(link.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  return unlink(link.c_str()) == 0;
}

}  // namespace platform
