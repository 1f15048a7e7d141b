#pragma once
// TCP connections for lines that reach the sensor over a network, and a
// listener for serving one on the loopback address. Every wait is bounded in
// time and ends at once on a stop event. Every call that fails returns false
// (or null, or kFailed) and leaves the reason in LastError().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/native_handle.h"
#include "platform/transfer_result.h"

namespace platform {

class Socket {
 public:
  using Result = TransferResult;

  // Connects to host:port over TCP (each address of the name in turn) within
  // timeout_ms, with Nagle's delay off. Null on failure: HostNotFoundError()
  // for a name that does not resolve, the system's time-out error when nothing
  // answered in time; also null when stop was signalled (the caller tells that
  // by the event). stop may be kInvalidHandle.
  static std::unique_ptr<Socket> Connect(const std::string& host, uint16_t port, NativeHandle stop,
                                         int timeout_ms);
  // Closes the connection.
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Sends every byte within timeout_ms.
  Result Write(const uint8_t* data, size_t count, NativeHandle stop, int timeout_ms);
  // Waits at most timeout_ms for bytes, then takes what has arrived (at most
  // size, at least one). The peer's close is kFailed with ConnectionLostError().
  Result ReadSome(uint8_t* buffer, size_t size, size_t& count, NativeHandle stop, int timeout_ms);
  // Drops what has been received and not read yet, at most limit bytes, without
  // waiting: a peer that never stops sending cannot hold it. false when the
  // connection is broken.
  bool DiscardInput(size_t limit);

 private:
  // What each system keeps for a connection; defined beside its implementation.
  struct Native;
  explicit Socket(std::unique_ptr<Native> native);
  friend class Listener;

  std::unique_ptr<Native> native_;
};

// A TCP listener on 127.0.0.1 (POSIX only: the simulated sensor serves it).
class Listener {
 public:
  // port 0 takes a free one. Null on failure.
  static std::unique_ptr<Listener> Listen(uint16_t port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  uint16_t Port() const { return port_; }
  // Waits at most timeout_ms (kInfinite: no limit) for a connection; null on
  // time-out, stop or failure.
  std::unique_ptr<Socket> Accept(NativeHandle stop, int timeout_ms);

 private:
  Listener(NativeHandle handle, uint16_t port) : handle_(handle), port_(port) {}
  NativeHandle handle_;
  uint16_t port_;
};

// The error of a host name that does not resolve; ErrorText() has its text.
int HostNotFoundError();
// The resolver's own text for an error that came from it, in Russian (the
// system's resolver has English texts only); empty for any other error.
std::string ResolverErrorText(int os_error);
// The error of a connection the peer closed or broke.
int ConnectionLostError();
// The error of a peer that did not answer in time.
int TimedOutError();
// The error of a peer that answered what its protocol does not allow.
int ProtocolError();
// The error of an address that is not well formed.
int InvalidAddressError();

// What went wrong with a connection, so that the user can be told what to do:
// kHostNotFound, kRefused, kTimedOut, kUnreachable, or kOther.
PortFailure NetFailureOf(int os_error);

}  // namespace platform
