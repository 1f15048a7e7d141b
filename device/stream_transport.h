#pragma once
// What the network transports share: the connection, the stop event of the
// link that opened it, and the reply-end rule of the line's framing. A peer
// gets a budget: a wait reads at most kReadBudget bytes and never outlasts
// its deadline, however much the peer sends, and a purge drops at most as
// much without waiting.

#include <chrono>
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

  // Bytes after the end of the last reply are dropped with what is queued.
  bool Purge() override {
    ForgetCarry();
    return socket_->DiscardInput(kReadBudget);
  }
  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    ForgetCarry();
    return socket_->Write(data, count, stop, timeout_ms);
  }
  TFraming Framing() const override { return framing_; }
  // Data bytes until the reply is as long as its header says (when it can
  // tell), or the line's silence limit after the last byte (silence_ms, a
  // serial line's, gives way to it); no complete reply by the time-out is
  // kTimeout, also while the peer keeps sending. Data beyond the reply's end
  // waits for the next Receive; Purge and Send drop it.
  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int silence_ms) override;

 protected:
  using Clock = std::chrono::steady_clock;

  // The most bytes one wait reads (protocol bytes and stray data included),
  // many times the longest reply: more is a flood, and fails the wait with
  // platform::ProtocolError().
  static constexpr size_t kReadBudget = 16384;

  // Turns received bytes into data bytes in place; their number. Raw: all of
  // them. A peer that broke its protocol: SetFault, and the wait fails.
  virtual size_t Decode(uint8_t*, size_t count) { return count; }
  // Called as each wait begins, with its deadline.
  virtual void BeginWait(Clock::time_point) {}
  // The connection is no longer usable: code is the failure of every wait from now on.
  void SetFault(int code) {
    if (fault_ == 0) fault_ = code;
  }
  int Fault() const { return fault_; }
  // Drops the data kept after the end of the last reply, and a reply begun.
  void ForgetCarry() {
    carry_.clear();
    reply_.clear();
  }
  // kFailed with code in LastError().
  static TransportResult Failed(int code);

  platform::Socket& Connection() { return *socket_; }
  platform::NativeHandle Stop() const { return stop_; }

 private:
  std::unique_ptr<platform::Socket> socket_;
  platform::NativeHandle stop_;
  int silence_ms_;
  TFraming framing_;
  int fault_ = 0;
  std::vector<uint8_t> reply_;  // data bytes since the end of the last reply, for its length
  std::vector<uint8_t> carry_;  // data bytes received after the end of the last reply
};

std::unique_ptr<ITransport> MakeTelnetTransport(std::unique_ptr<platform::Socket> socket,
                                                platform::NativeHandle stop, int silence_ms);
