/*
 * Provides a TCP client and a loopback-only listener over non-blocking sockets, with every wait
 * going through WaitFd with a stop handle and a deadline. Connect resolves the host, then tries
 * each address in turn until one connects, giving up early on a stop or a timeout. Resolver
 * failures are turned into negative errno values below kResolverBase, so that ResolverErrorText
 * and NetFailureOf can tell them from ordinary errno codes. Socket and Listener close their
 * descriptor when destroyed and leave errno as they found it.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/fd.h"
#include "platform/posix/poll_wait.h"

namespace platform {

// The connected descriptor. The Socket owns it and closes it in its destructor.
struct Socket::Native {
  int fd;
};

using posix::WaitFd;
using posix::Wake;

namespace {

// The resolver's failures as errno values of their own: its EAI_* codes
// (negative) below this base, out of the way of every errno and of the
// codes of platform/serial_port.h.
constexpr int kResolverBase = -30000;
// Used for a resolver failure that has no entry in the table below.
constexpr int kHostNotFound = kResolverBase + EAI_NONAME;

struct TResolverText {
  int code;
  const char* text;
};
// One text per resolver code. The entries under #ifdef exist only where the platform defines those
// codes.
const TResolverText kResolverTexts[] = {
    {EAI_NONAME, "Имя узла не найдено"},
    {EAI_AGAIN, "Временный сбой разрешения имени: сервер имён не ответил"},
    {EAI_FAIL, "Неустранимый сбой разрешения имени"},
#ifdef EAI_NODATA
    {EAI_NODATA, "У имени узла нет адреса"},
#endif
#ifdef EAI_ADDRFAMILY
    {EAI_ADDRFAMILY, "У имени узла нет адреса нужного семейства"},
#endif
    {EAI_FAMILY, "Семейство адресов не поддерживается"},
    {EAI_SOCKTYPE, "Тип сокета не поддерживается"},
    {EAI_SERVICE, "Номер порта не подходит"},
    {EAI_MEMORY, "Не хватило памяти для разрешения имени"},
    {EAI_OVERFLOW, "Имя узла слишком длинное"},
};

// Compares encoded values. An os_error equal to kResolverBase + EAI_AGAIN finds that entry, while
// a plain errno lies above the base and matches nothing.
const TResolverText* ResolverEntry(int os_error) {
  for (const TResolverText& entry : kResolverTexts)
    if (kResolverBase + entry.code == os_error) return &entry;
  return nullptr;
}

// In nanoseconds, -1 for no limit.
int64_t DeadlineOf(int timeout_ms) {
  // A timeout of 250 gives now + 250,000,000 ns. Zero means the deadline is already now, and any
  // negative timeout gives -1, meaning no limit.
  return timeout_ms < 0 ? -1 : posix::NowNs() + int64_t{timeout_ms} * 1000000;
}

// Callers pass only wakes other than kReady; mapping kReady to kDone just completes the switch.
Socket::Result ResultOf(Wake wake) {
  switch (wake) {
    case Wake::kStop:
      return Socket::Result::kStopped;
    case Wake::kTimeout:
      return Socket::Result::kTimeout;
    case Wake::kFailed:
      return Socket::Result::kWaitFailed;
    case Wake::kReady:
      break;
  }
  return Socket::Result::kDone;
}

// One address: a connected descriptor, or -1 with errno (EINTR when stopped).
int ConnectTo(const addrinfo& a, NativeHandle stop, int64_t deadline_ns) {
  // Non-blocking, so connect returns EINPROGRESS and the wait below can be bounded and stopped.
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  const auto fail = [fd](int code) {
    close(fd);
    errno = code;
    return -1;
  };
  // A request is one small segment: never hold it back for an acknowledgement.
  const int one = 1;
  // The result is ignored: if the option fails, the socket still works, only without it.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) return fail(errno);
  short revents = 0;
  // Writability signals that the connection attempt has finished, whether it succeeded or failed.
  switch (WaitFd(fd, POLLOUT, stop, deadline_ns, revents)) {
    case Wake::kStop:
      return fail(EINTR);
    case Wake::kTimeout:
      return fail(ETIMEDOUT);
    case Wake::kFailed:
      return fail(errno);
    case Wake::kReady:
      break;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the attempt: zero means connected, and any other value is
  // returned as errno.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return fail(errno);
  return error == 0 ? fd : fail(error);
}

}  // namespace

std::unique_ptr<Socket> Socket::Connect(const std::string& host, uint16_t port, NativeHandle stop,
                                        int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always passed as a decimal string, so no service-name lookup takes place.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // With EAI_SYSTEM the resolver's own errno stands. Otherwise, for example, EAI_NONAME becomes
  // kResolverBase + EAI_NONAME.
  if (rc != 0) {
    // A code of its own never clashes with errno; one without a text is a name not found.
    errno = rc == EAI_SYSTEM                    ? errno
            : ResolverEntry(kResolverBase + rc) ? kResolverBase + rc
                                                : kHostNotFound;
    return nullptr;
  }
  // One deadline spans every address, so time spent on the first leaves less for the later ones.
  const int64_t deadline = DeadlineOf(timeout_ms);
  int fd = -1;
  // Reported when the resolver returns no address at all and the loop never runs.
  int error = ECONNREFUSED;
  for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ConnectTo(*a, stop, deadline);
    if (fd < 0) error = errno;
    // A stop or timeout ends the search. A refused or unreachable address moves on to the next,
    // and the last error is kept.
    if (fd < 0 && (error == EINTR || error == ETIMEDOUT)) break;
  }
  freeaddrinfo(found);
  if (fd < 0) {
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<Socket>(new Socket(std::make_unique<Native>(Native{fd})));
}

Socket::Socket(std::unique_ptr<Native> native) : native_(std::move(native)) {}

Socket::~Socket() {
  const int code = errno;
  close(native_->fd);
  errno = code;
}

Socket::Result Socket::Write(const uint8_t* data, size_t count, NativeHandle stop, int timeout_ms) {
  const int64_t deadline = DeadlineOf(timeout_ms);
  size_t done = 0;
  // A partial send advances done, and the loop waits again for room.
  while (done < count) {
    short revents = 0;
    const Wake wake = WaitFd(native_->fd, POLLOUT, stop, deadline, revents);
    if (wake != Wake::kReady) return ResultOf(wake);
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t n = send(native_->fd, data + done, count - done, MSG_NOSIGNAL);
    // Readiness reported but no room taken: wait again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return Result::kFailed;
    done += static_cast<size_t>(n);
  }
  return Result::kDone;
}

Socket::Result Socket::ReadSome(uint8_t* buffer, size_t size, size_t& count, NativeHandle stop,
                                int timeout_ms) {
  count = 0;
  const int64_t deadline = DeadlineOf(timeout_ms);
  for (;;) {
    short revents = 0;
    const Wake wake = WaitFd(native_->fd, POLLIN, stop, deadline, revents);
    if (wake != Wake::kReady) return ResultOf(wake);
    const ssize_t n = recv(native_->fd, buffer, size, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return Result::kFailed;
    // recv returning zero means the peer closed the connection in an orderly way.
    if (n == 0) {
      errno = ConnectionLostError();
      return Result::kFailed;
    }
    count = static_cast<size_t>(n);
    return Result::kDone;
  }
}

// Drops queued bytes without waiting, in chunks of at most 512: a limit of 1000 reads 512 and then
// 488. Returns true once the queue is empty or the limit is reached, and false when the peer has
// closed or recv fails.
bool Socket::DiscardInput(size_t limit) {
  uint8_t scrap[512];
  for (size_t dropped = 0; dropped < limit;) {
    const ssize_t n =
        recv(native_->fd, scrap, std::min(sizeof scrap, limit - dropped), MSG_DONTWAIT);
    if (n > 0) {
      dropped += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n == 0) errno = ConnectionLostError();
    return false;
  }
  return true;
}

std::unique_ptr<Listener> Listener::Listen(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  const int one = 1;
  // Lets the port be bound again while an earlier connection on it is still winding down.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Bound to loopback, so only this host can connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int code = errno;
    close(fd);
    errno = code;
    return nullptr;
  }
  return std::unique_ptr<Listener>(new Listener(fd, ntohs(address.sin_port)));
}

Listener::~Listener() {
  const int code = errno;
  close(posix::Fd(handle_));
  errno = code;
}

std::unique_ptr<Socket> Listener::Accept(NativeHandle stop, int timeout_ms) {
  const int64_t deadline = DeadlineOf(timeout_ms);
  for (;;) {
    short revents = 0;
    // A stop, a timeout or a failed wait all return null alike.
    if (WaitFd(posix::Fd(handle_), POLLIN, stop, deadline, revents) != Wake::kReady) return nullptr;
    const int fd = accept4(posix::Fd(handle_), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // ECONNABORTED means a connection vanished before it was accepted, so the listener waits for
    // the next one.
    if (fd < 0 && (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)) continue;
    if (fd < 0) return nullptr;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::unique_ptr<Socket>(
        new Socket(std::make_unique<Socket::Native>(Socket::Native{fd})));
  }
}

int HostNotFoundError() {
  return kHostNotFound;
}

// Matches the errno that ReadSome and DiscardInput set when the peer closes.
int ConnectionLostError() {
  return ECONNRESET;
}

int TimedOutError() {
  return ETIMEDOUT;
}

int ProtocolError() {
  return EPROTO;
}

int InvalidAddressError() {
  return EINVAL;
}

std::string ResolverErrorText(int os_error) {
  const TResolverText* entry = ResolverEntry(os_error);
  return entry ? entry->text : std::string();
}

// Every encoded resolver code maps to host-not-found before the errno cases are checked.
PortFailure NetFailureOf(int os_error) {
  // Whatever the resolver said, the name gave no address to connect to.
  if (ResolverEntry(os_error)) return PortFailure::kHostNotFound;
  switch (os_error) {
    case ECONNREFUSED:
      return PortFailure::kRefused;
    case ETIMEDOUT:
      return PortFailure::kTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return PortFailure::kUnreachable;
    default:
      return PortFailure::kOther;
  }
}

}  // namespace platform
