#pragma once
// What the network transports share: the connection, the stop event of the
// link that opened it, and the reply-end rule of network_transport.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/transport.h"
#include "platform/socket.h"

class StreamTransport : public ITransport {
 public:
  StreamTransport(std::unique_ptr<platform::Socket> socket, platform::NativeHandle stop,
                  int silence_ms, TFraming framing = TFraming::kRtu)
      : socket_(std::move(socket)), stop_(stop), silence_ms_(silence_ms), framing_(framing) {}

  // The line's settings belong to the device at the other end.
  bool Configure(int32_t, int32_t) override { return true; }
  bool SetTimeouts() override { return true; }
  bool Purge() override {
    reply_.clear();
    return socket_->DiscardInput();
  }
  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    reply_.clear();
    return socket_->Write(data, count, stop, timeout_ms);
  }
  TFraming Framing() const override { return framing_; }
  // Data bytes until the reply since the last send is as long as its header
  // says (when it can tell), or the line's silence limit after the last byte
  // (silence_ms, a serial line's, gives way to it).
  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int silence_ms) override;

 protected:
  // Turns received bytes into data bytes in place; their number. Raw: all of them.
  virtual size_t Decode(uint8_t*, size_t count) { return count; }

  platform::Socket& Connection() { return *socket_; }
  platform::NativeHandle Stop() const { return stop_; }

 private:
  std::unique_ptr<platform::Socket> socket_;
  platform::NativeHandle stop_;
  int silence_ms_;
  TFraming framing_;
  std::vector<uint8_t> reply_;  // what came since the last send, for its length
};

std::unique_ptr<ITransport> MakeTelnetTransport(std::unique_ptr<platform::Socket> socket,
                                                platform::NativeHandle stop, int silence_ms);
