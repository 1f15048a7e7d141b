#pragma once
// What the network transports share: the connection, the stop event of the
// link that opened it, and the reply-end rule of network_transport.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "device/transport.h"
#include "platform/socket.h"

// How long an RTU frame that begins with these count bytes is by its own
// header; 0 while that cannot be told (too few bytes, an unknown function).
size_t RtuFrameLength(const uint8_t* frame, size_t count);

class StreamTransport : public ITransport {
 public:
  StreamTransport(std::unique_ptr<platform::Socket> socket, platform::NativeHandle stop,
                  int silence_ms)
      : socket_(std::move(socket)), stop_(stop), silence_ms_(silence_ms) {}

  // The line's settings belong to the device at the other end.
  bool Configure(int32_t, int32_t) override { return true; }
  bool SetTimeouts() override { return true; }
  bool Purge() override { return socket_->DiscardInput(); }
  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    return socket_->Write(data, count, stop, timeout_ms);
  }
  // silence_ms (a serial line's) gives way to the line's own limit.
  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int silence_ms) override;

 protected:
  using Clock = std::chrono::steady_clock;
  using LengthRule = size_t (*)(const uint8_t* bytes, size_t count);

  // Data bytes until as many as length says (when it can tell), size, or the
  // silence limit after the last byte; no complete reply by deadline is kTimeout.
  TransportResult Collect(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          Clock::time_point deadline, LengthRule length);
  // Turns received bytes into data bytes in place; their number. Raw: all of them.
  virtual size_t Decode(uint8_t*, size_t count) { return count; }

  platform::Socket& Connection() { return *socket_; }
  platform::NativeHandle Stop() const { return stop_; }

 private:
  std::unique_ptr<platform::Socket> socket_;
  platform::NativeHandle stop_;
  int silence_ms_;
};

std::unique_ptr<ITransport> MakeTelnetTransport(std::unique_ptr<platform::Socket> socket,
                                                platform::NativeHandle stop, int silence_ms);
std::unique_ptr<ITransport> MakeModbusTcpTransport(std::unique_ptr<platform::Socket> socket,
                                                   platform::NativeHandle stop, int silence_ms);
