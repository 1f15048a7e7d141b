/*
 * Opens TCP client connections on Winsock, with waits that a stop event or a deadline can cut
 * short, and maps Winsock errors to the program's failure kinds. Each connection pairs a
 * non-blocking socket with an event that WSAEventSelect signals. Connect tries each resolved
 * address in turn through ConnectTo. Write and ReadSome retry send and recv, and park in Wait
 * whenever Winsock answers WSAEWOULDBLOCK. Each wait lists the stop event first, so a stop wins
 * over a socket that is also ready. Listen and Accept always fail with ERROR_NOT_SUPPORTED.
 */
#include "platform/socket.h"

#include <algorithm>
#include <chrono>
#include <optional>

// <windows.h> first, lean, so that it brings no old <winsock.h> along.
#include "platform/win32/win.h"
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

namespace platform {

namespace {

// The socket and its event are closed together by Close, and Socket::Native derives from this
// type, so the helpers below work on a Socket's state directly.
struct Connection {
  SOCKET socket;
  WSAEVENT event;  // signalled by what the connection is ready for
};

}  // namespace

struct Socket::Native : Connection {};

namespace {

using Clock = std::chrono::steady_clock;

// Winsock for the whole process, started on first use.
bool WinsockReady() {
  // The initializer runs once, even when threads race to it; its result, good or bad, is kept for
  // every later call and never retried.
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// A negative timeout means no deadline: time_point::max stands for it, and LeftMs turns it back
// into INFINITE.
Clock::time_point DeadlineOf(int timeout_ms) {
  return timeout_ms < 0 ? Clock::time_point::max()
                        : Clock::now() + std::chrono::milliseconds(timeout_ms);
}

DWORD LeftMs(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return INFINITE;
  // For example, 250 ms before the deadline gives 250; a deadline already passed gives 0, so the
  // wait only polls once and then reports a timeout.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Waits for the stop event and the connection's event together; the stop
// event comes first, so it wins over a connection that is ready as well.
// The connection's events are taken (and its event reset) into events.
Socket::Result Wait(const Connection& n, NativeHandle stop, Clock::time_point deadline,
                    WSANETWORKEVENTS& events) {
  const HANDLE both[] = {win32::AsHandle(stop), n.event};
  const bool with_stop = stop != kInvalidHandle;
  // Without a stop event, both + 1 waits on the connection's event alone, so a ready connection
  // answers WAIT_OBJECT_0 rather than WAIT_OBJECT_0 + 1.
  const DWORD rc = WaitForMultipleObjects(with_stop ? 2 : 1, with_stop ? both : both + 1, FALSE,
                                          LeftMs(deadline));
  if (with_stop && rc == WAIT_OBJECT_0) return Socket::Result::kStopped;
  if (rc == WAIT_TIMEOUT) return Socket::Result::kTimeout;
  if (rc != WAIT_OBJECT_0 + (with_stop ? 1 : 0)) return Socket::Result::kWaitFailed;
  events = {};
  // Taking the events also resets the event, so the next wait blocks until something new happens.
  if (WSAEnumNetworkEvents(n.socket, n.event, &events) != 0) return Socket::Result::kWaitFailed;
  return Socket::Result::kDone;
}

bool Stopped(NativeHandle stop) {
  return stop != kInvalidHandle && WaitForSingleObject(win32::AsHandle(stop), 0) == WAIT_OBJECT_0;
}

void Close(const Connection& n) {
  // The last error is kept across the close, so the destructor and fail do not overwrite the cause
  // of a failure.
  const DWORD saved = GetLastError();
  closesocket(n.socket);
  WSACloseEvent(n.event);
  ::SetLastError(saved);
}

// One address: a connected socket, or nothing with the last error set
// (WSAEINTR when stopped).
std::optional<Connection> ConnectTo(const addrinfo& a, NativeHandle stop,
                                    Clock::time_point deadline) {
  const SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) return std::nullopt;
  const Connection n{s, WSACreateEvent()};
  // fail closes both the socket and the event, and only then sets the code, because Close keeps
  // whatever error was there before it.
  const auto fail = [&n](int code) -> std::optional<Connection> {
    Close(n);
    WSASetLastError(code);
    return std::nullopt;
  };
  if (n.event == WSA_INVALID_EVENT) return fail(WSAGetLastError());
  // A request is one small segment: never hold it back for an acknowledgement.
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  // Also makes the socket non-blocking.
  if (WSAEventSelect(s, n.event, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
    return fail(WSAGetLastError());
  // On a non-blocking socket, 0 means connected at once; WSAEWOULDBLOCK means the attempt goes on,
  // and FD_CONNECT will report how it ended.
  if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) == 0) return n;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(WSAGetLastError());
  for (;;) {
    WSANETWORKEVENTS events{};
    switch (Wait(n, stop, deadline, events)) {
      case Socket::Result::kStopped:
        return fail(WSAEINTR);
      case Socket::Result::kTimeout:
        return fail(WSAETIMEDOUT);
      case Socket::Result::kDone:
        break;
      default:
        return fail(static_cast<int>(GetLastError()));
    }
    // Other events that arrive before FD_CONNECT are taken and dropped, and the wait goes on.
    if (!(events.lNetworkEvents & FD_CONNECT)) continue;
    // A refused attempt arrives as FD_CONNECT carrying its code, for example WSAECONNREFUSED,
    // which fail leaves as the last error.
    const int error = events.iErrorCode[FD_CONNECT_BIT];
    return error == 0 ? std::optional<Connection>(n) : fail(error);
  }
}

}  // namespace

std::unique_ptr<Socket> Socket::Connect(const std::string& host, uint16_t port, NativeHandle stop,
                                        int timeout_ms) {
  if (!WinsockReady()) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // The port is passed as its decimal text, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    // Apart from try-again and a hard failure, every resolver code is reported as
    // WSAHOST_NOT_FOUND.
    WSASetLastError(rc == EAI_AGAIN || rc == EAI_FAIL ? rc : WSAHOST_NOT_FOUND);
    return nullptr;
  }
  // One deadline covers all the addresses, so three slow addresses together still end within
  // timeout_ms.
  const auto deadline = DeadlineOf(timeout_ms);
  std::optional<Connection> n;
  // The error of the last address tried is reported; WSAECONNREFUSED stands only if no address was
  // tried at all.
  int error = WSAECONNREFUSED;
  for (const addrinfo* a = found; a && !n; a = a->ai_next) {
    n = ConnectTo(*a, stop, deadline);
    if (!n) error = WSAGetLastError();
    // A stop or a timeout ends the whole attempt; any other failure moves on to the next address.
    if (!n && (error == WSAEINTR || error == WSAETIMEDOUT)) break;
  }
  freeaddrinfo(found);
  if (!n) {
    WSASetLastError(error);
    return nullptr;
  }
  // The new Socket owns the socket and the event, and its destructor closes both.
  return std::unique_ptr<Socket>(new Socket(std::make_unique<Native>(Native{*n})));
}

Socket::Socket(std::unique_ptr<Native> native) : native_(std::move(native)) {}

Socket::~Socket() {
  Close(*native_);
}

Socket::Result Socket::Write(const uint8_t* data, size_t count, NativeHandle stop, int timeout_ms) {
  const auto deadline = DeadlineOf(timeout_ms);
  size_t done = 0;
  while (done < count) {
    // Checked before every send, so a stop set between two partial sends ends the write even while
    // the socket could still take more.
    if (Stopped(stop)) return Result::kStopped;
    const int n = send(native_->socket, reinterpret_cast<const char*>(data + done),
                       static_cast<int>(count - done), 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return Result::kFailed;
    WSANETWORKEVENTS events{};
    // Any network event of the connection ends the wait, not only FD_WRITE; the loop then simply
    // tries send again.
    if (const Result r = Wait(*native_, stop, deadline, events); r != Result::kDone) return r;
  }
  return Result::kDone;
}

Socket::Result Socket::ReadSome(uint8_t* buffer, size_t size, size_t& count, NativeHandle stop,
                                int timeout_ms) {
  count = 0;
  const auto deadline = DeadlineOf(timeout_ms);
  for (;;) {
    if (Stopped(stop)) return Result::kStopped;
    const int n = recv(native_->socket, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (n > 0) {
      count = static_cast<size_t>(n);
      return Result::kDone;
    }
    // recv gives 0 when the peer has closed the connection; that is reported as kFailed with
    // ConnectionLostError.
    if (n == 0) {
      WSASetLastError(ConnectionLostError());
      return Result::kFailed;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return Result::kFailed;
    WSANETWORKEVENTS events{};
    if (const Result r = Wait(*native_, stop, deadline, events); r != Result::kDone) return r;
  }
}

// Drops at most limit bytes that have already arrived, without waiting. It returns true when the
// limit is reached or the input runs dry, and false on a closed or failed connection. For example,
// with a limit of 1000 it reads 512 bytes, then at most 488.
bool Socket::DiscardInput(size_t limit) {
  char scrap[512];
  for (size_t dropped = 0; dropped < limit;) {
    const int n =
        recv(native_->socket, scrap, static_cast<int>(std::min(sizeof scrap, limit - dropped)), 0);
    if (n > 0) {
      dropped += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) WSASetLastError(ConnectionLostError());
    return n < 0 && WSAGetLastError() == WSAEWOULDBLOCK;
  }
  return true;
}

// The simulated sensor serves the network on POSIX only.
std::unique_ptr<Listener> Listener::Listen(uint16_t) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

Listener::~Listener() = default;

std::unique_ptr<Socket> Listener::Accept(NativeHandle, int) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

int HostNotFoundError() {
  return WSAHOST_NOT_FOUND;
}

// The system's own text, in the user's language, says it here.
std::string ResolverErrorText(int) {
  return {};
}

int ConnectionLostError() {
  return WSAECONNRESET;
}

int TimedOutError() {
  return WSAETIMEDOUT;
}

int ProtocolError() {
  // A Win32 code rather than a Winsock one; NetFailureOf turns it into kOther.
  return ERROR_INVALID_DATA;
}

int InvalidAddressError() {
  return WSAEINVAL;
}

// For example, WSAENETUNREACH gives kUnreachable, while any code not listed, such as WSAEINTR
// after a stop, gives kOther.
PortFailure NetFailureOf(int os_error) {
  switch (os_error) {
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return PortFailure::kHostNotFound;
    case WSAECONNREFUSED:
      return PortFailure::kRefused;
    case WSAETIMEDOUT:
      return PortFailure::kTimedOut;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return PortFailure::kUnreachable;
    default:
      return PortFailure::kOther;
  }
}

}  // namespace platform
