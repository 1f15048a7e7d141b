#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <optional>

#include <linux/serial.h>

#include <cerrno>
#include <optional>

#include "platform/posix/fd.h"
#include "platform/posix/poll_wait.h"

namespace platform {

using posix::NowNs;
using posix::WaitFd;
using posix::Wake;

struct SerialPort::Native {
  int fd;
  termios found;  // the line settings before ours
  SerialPort::LowLatency low_latency;
};

namespace {

constexpr int64_t kNsPerMs = 1000000;

// Reads the attributes, lets change edit them, writes them back at once.
template <typename Change>
bool ChangeAttributes(int fd, Change change) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  change(t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool SpeedOf(int32_t baud_rate, speed_t& speed) {
  static constexpr struct {
    int32_t rate;
    speed_t speed;
  } kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& r : kRates) {
    if (r.rate == baud_rate) {
      speed = r.speed;
      return true;
    }
  }
  return false;
}

// Whether a transfer that moved nothing should wait again. A hang-up that the
// poll reported becomes EIO instead, so the caller fails rather than spins.
bool WouldBlock(ssize_t n, short revents) {
  if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return false;
  if (revents & (POLLHUP | POLLERR)) {
    errno = EIO;
    return false;
  }
  return true;
}

// Waits until the port is ready for events; what ends the transfer instead
// (a stop, the deadline, a failed wait) when it is not.
std::optional<SerialPort::Result> Await(int fd, short events, NativeHandle stop, int64_t deadline,
                                        short& revents) {
  switch (WaitFd(fd, events, stop, deadline, revents)) {
    case Wake::kStop:
      return SerialPort::Result::kStopped;
    case Wake::kTimeout:
      return SerialPort::Result::kTimeout;
    case Wake::kFailed:
      return SerialPort::Result::kWaitFailed;
    case Wake::kReady:
      break;
  }
  return std::nullopt;
}

// The terminal this program runs in: its controlling terminal (also as
// "/dev/tty") or the terminal of its standard input, output or error.
bool IsOwnTerminal(int fd) {
  const pid_t session = tcgetsid(fd);
  if (session != -1 && session == getsid(0)) return true;
  struct stat port {};
  if (fstat(fd, &port) != 0) return false;
  for (int std_fd = 0; std_fd <= 2; ++std_fd) {
    struct stat other {};
    if (isatty(std_fd) && fstat(std_fd, &other) == 0 && other.st_rdev == port.st_rdev) return true;
  }
  return false;
}

// Switches the driver's low-latency mode on where it has one; quiet otherwise.
SerialPort::LowLatency AskLowLatency(int fd) {
  SerialPort::LowLatency result;
  const int code = errno;
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    result.supported = true;
    result.found_on = (serial.flags & ASYNC_LOW_LATENCY) != 0;
    if (!result.found_on) {
      serial.flags |= ASYNC_LOW_LATENCY;
      result.set = ioctl(fd, TIOCSSERIAL, &serial) == 0;
    }
  }
  errno = code;
  return result;
}

void GiveLowLatencyBack(int fd, const SerialPort::LowLatency& low_latency) {
  if (!low_latency.set) return;
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags &= ~ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto refuse = [fd](int code) -> std::unique_ptr<SerialPort> {
    close(fd);
    errno = code;
    return nullptr;
  };
  // Nothing is written to, nor set on, a device that is not a line to a sensor.
  if (!isatty(fd)) return refuse(kErrorNotASerialLine);
  if (IsOwnTerminal(fd)) return refuse(kErrorOwnTerminal);
  // The one claim: the lock refuses every later opener that locks (root's
  // too), and the system drops it with the process, however that ends. The
  // terminal's exclusive mode is never set: a killed owner would leave it
  // behind, refusing everyone but root.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    // "Resource temporarily unavailable" would puzzle a technician.
    return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
  termios found{};
  if (tcgetattr(fd, &found) != 0) return refuse(errno);
  return std::unique_ptr<SerialPort>(
      new SerialPort(std::make_unique<Native>(Native{fd, found, AskLowLatency(fd)})));
}

SerialPort::SerialPort(std::unique_ptr<Native> native) : native_(std::move(native)) {}

SerialPort::~SerialPort() {
  const int code = errno;
  tcsetattr(native_->fd, TCSANOW, &native_->found);
  GiveLowLatencyBack(native_->fd, native_->low_latency);
  close(native_->fd);
  errno = code;
}

SerialPort::LowLatency SerialPort::GetLowLatency() const {
  return native_->low_latency;
}

bool SerialPort::SetLine(int32_t baud_rate, int32_t parity) {
  speed_t speed;
  if (!SpeedOf(baud_rate, speed)) {
    errno = EINVAL;
    return false;
  }
  const bool set = ChangeAttributes(native_->fd, [speed, parity](termios& t) {
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    switch (parity) {
      case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
      case 2:
        t.c_cflag |= PARENB;
        break;
      case 3:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
      case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
      default:
        break;
    }
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (parity >= 1 && parity <= 4) t.c_iflag |= INPCK;
  });
  if (!set) return false;
  // The modem lines are no terminal attribute; a device without them is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(native_->fd, TIOCMBIC, &lines) == 0) return true;
  return errno == EINVAL || errno == ENOTTY;
}

bool SerialPort::SetNonBlockingReads() {
  return ChangeAttributes(native_->fd, [](termios& t) {
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
  });
}

bool SerialPort::Purge() {
  return tcflush(native_->fd, TCIOFLUSH) == 0;
}

SerialPort::Result SerialPort::Write(const uint8_t* data, size_t count, NativeHandle stop,
                                     int timeout_ms) {
  const int64_t deadline = NowNs() + int64_t{timeout_ms} * kNsPerMs;
  size_t done = 0;
  for (;;) {
    short revents = 0;
    if (const auto ended = Await(native_->fd, POLLOUT, stop, deadline, revents)) return *ended;
    const ssize_t n = write(native_->fd, data + done, count - done);
    if (WouldBlock(n, revents)) continue;
    if (n < 0) return Result::kFailed;
    done += static_cast<size_t>(n);
    if (done == count) return Result::kDone;
  }
}

SerialPort::Result SerialPort::ReadSome(uint8_t* buffer, size_t size, size_t& count,
                                        NativeHandle stop, int timeout_ms) {
  count = 0;
  const int64_t deadline = NowNs() + int64_t{timeout_ms} * kNsPerMs;
  for (;;) {
    short revents = 0;
    if (const auto ended = Await(native_->fd, POLLIN, stop, deadline, revents)) return *ended;
    const ssize_t n = read(native_->fd, buffer, size);
    if (WouldBlock(n, revents)) continue;
    if (n < 0) return Result::kFailed;
    if (n == 0) {  // end of file: the other end hung up
      errno = EIO;
      return Result::kFailed;
    }
    count = static_cast<size_t>(n);
    return Result::kDone;
  }
}

}  // namespace platform
