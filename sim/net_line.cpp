// The simulated sensor behind a TCP port on the loopback address, one
// connection at a time (as a device server serves one): the raw RTU bytes,
// the same over Telnet with the COM-PORT-OPTION, or a Modbus TCP gateway.

#include <chrono>
#include <memory>
#include <set>

#include "log/failure.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "sim/rtu.h"
#include "sim/sensor_line.h"
#include "sim/sensor_sim.h"

namespace sim {

namespace {

// Telnet command bytes: IAC starts every command, and a data byte equal to IAC travels doubled.
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
// The only two options this server agrees to are binary transmission and the serial-port control
// option of RFC 2217.
constexpr uint8_t kBinary = 0, kComPort = 44;

// Serves one TCP client at a time as a SensorLine. Read hands the sensor RTU request bytes, and
// Write takes its reply bytes and sends them in the mode's framing. A client that hangs up is
// replaced by the next one accepted, and the per-connection state is cleared first.
class NetLine : public SensorLine {
 public:
  NetLine(std::unique_ptr<platform::Listener> listener, NetworkMode mode)
      : listener_(std::move(listener)), mode_(mode) {}

  // In Modbus TCP mode, bytes gather in inbound_ and are returned only as a whole request. In the
  // other modes each chunk read goes back at once, with Telnet commands stripped for RFC 2217.
  int Read(uint8_t* buffer, size_t size, int timeout_ms, platform::NativeHandle stop) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (mode_ == NetworkMode::kModbusTcp) {
        // A request already buffered is handed out before any wait, so two MBAP requests that
        // arrive in one chunk are served one per call.
        if (const size_t n = TakeRequest(buffer, size); n > 0) return static_cast<int>(n);
      }
      // The remaining time is recomputed on each pass, so accepting, reading and looping share the
      // caller's one deadline. With 100 ms and an accept that took 30 ms, the read waits at most
      // 70 ms.
      int left = platform::kInfinite;
      if (timeout_ms != platform::kInfinite) {
        left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
        if (left < 0) left = 0;
      }
      if (!client_) {
        client_ = listener_->Accept(stop, left);
        if (!client_) return StopRequested(stop) ? kStopped : kTimeout;
        // Telnet state, agreed options and buffered bytes belong to the previous connection and
        // must not carry over into the new one.
        Reset();
        continue;
      }
      uint8_t chunk[512];
      size_t n = 0;
      switch (client_->ReadSome(chunk, sizeof chunk, n, stop, left)) {
        case platform::Socket::Result::kDone:
          break;
        case platform::Socket::Result::kStopped:
          return kStopped;
        case platform::Socket::Result::kTimeout:
          return kTimeout;
        case platform::Socket::Result::kFailed:
          client_.reset();  // hung up: serve the next one
          continue;
        case platform::Socket::Result::kWaitFailed:
          return kFailed;
      }
      if (mode_ == NetworkMode::kModbusTcp) {
        // Nothing is returned yet: the loop goes back to TakeRequest, which waits until the whole
        // body announced by the MBAP header is there.
        inbound_.insert(inbound_.end(), chunk, chunk + n);
        continue;
      }
      const size_t data = mode_ == NetworkMode::kRfc2217 ? Telnet(chunk, n) : n;
      // A chunk holding nothing but Telnet commands leaves no data, so reading goes on instead of
      // returning zero bytes.
      if (data == 0) continue;
      const size_t count = std::min(data, size);
      std::copy(chunk, chunk + count, buffer);
      return static_cast<int>(count);
    }
  }

  bool Write(const uint8_t* data, size_t count, int timeout_ms) override {
    if (!client_) return false;
    Frame out;
    if (mode_ == NetworkMode::kModbusTcp) {
      // The sensor may write a reply in pieces. Bytes are held until they form a frame whose CRC
      // checks, and only then go out as one MBAP reply.
      held_.insert(held_.end(), data, data + count);
      // A gateway passes on only a frame it received whole and sound.
      if (held_.size() < 4 || !CrcValid(held_)) {
        // Past 256 bytes no RTU frame can still complete, so the held bytes are dropped.
        if (held_.size() > 256) held_.clear();  // no frame can grow out of this
        return true;
      }
      // The MBAP length counts the unit byte and the PDU, and the RTU CRC is left off. Example: a
      // 7-byte RTU reply reading one register gives length 5 and an 11-byte MBAP message.
      const size_t length = held_.size() - 2;  // unit and PDU
      // The reply reuses the transaction id of the last request taken, with a protocol id of zero.
      out = {transaction_[0],
             transaction_[1],
             0,
             0,
             static_cast<uint8_t>(length >> 8),
             static_cast<uint8_t>(length)};
      out.insert(out.end(), held_.begin(), held_.end() - 2);
      held_.clear();
    } else {
      // Raw TCP passes the bytes unchanged. RFC 2217 doubles each IAC so the client does not take
      // it for a command.
      for (size_t i = 0; i < count; ++i) {
        out.push_back(data[i]);
        if (mode_ == NetworkMode::kRfc2217 && data[i] == kIac) out.push_back(kIac);
      }
    }
    return Send(out, timeout_ms);
  }

 private:
  bool Send(const Frame& bytes, int timeout_ms) {
    return client_ && client_->Write(bytes.data(), bytes.size(), platform::kInvalidHandle,
                                     timeout_ms) == platform::Socket::Result::kDone;
  }

  // Called on each newly accepted connection.
  void Reset() {
    inbound_.clear();
    held_.clear();
    state_ = 0;
    agreed_.clear();
  }

  // One whole MBAP request off the inbound bytes, as the RTU frame it stands for.
  size_t TakeRequest(uint8_t* buffer, size_t size) {
    if (inbound_.size() < 6) return 0;
    const size_t length = size_t{inbound_[4]} << 8 | inbound_[5];
    if (inbound_.size() < 6 + length) return 0;
    transaction_[0] = inbound_[0];
    transaction_[1] = inbound_[1];
    Frame frame(inbound_.begin() + 6, inbound_.begin() + 6 + static_cast<long>(length));
    inbound_.erase(inbound_.begin(), inbound_.begin() + 6 + static_cast<long>(length));
    // Any partial reply still held belongs to an earlier request and is discarded.
    held_.clear();
    // A header announcing length 0 is consumed and yields nothing.
    if (frame.empty()) return 0;
    AppendCrc(frame);
    const size_t count = std::min(frame.size(), size);
    std::copy(frame.begin(), frame.begin() + static_cast<long>(count), buffer);
    return count;
  }

  // Strips the Telnet commands off bytes in place, answering them; the data bytes left.
  size_t Telnet(uint8_t* bytes, size_t count) {
    // state_ persists across calls, so a command split between two chunks is still parsed. kSubIac
    // is an IAC seen inside a subnegotiation: IAC SE ends it, and any other byte after it goes
    // into sub_.
    enum { kData, kCommand, kOption, kSub, kSubIac };
    size_t out = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[i];
      switch (state_) {
        case kData:
          if (b == kIac)
            state_ = kCommand;
          else
            bytes[out++] = b;
          break;
        case kCommand:
          state_ = kData;
          // IAC IAC is an escaped data byte 255.
          if (b == kIac) bytes[out++] = b;
          // WILL, WONT, DO and DONT each take one option byte next.
          if (b >= kWill && b <= kDont) {
            verb_ = b;
            state_ = kOption;
          }
          if (b == kSb) {
            sub_.clear();
            state_ = kSub;
          }
          break;
        case kOption:
          state_ = kData;
          Negotiate(verb_, b);
          break;
        case kSub:
          if (b == kIac)
            state_ = kSubIac;
          else
            sub_.push_back(b);
          break;
        case kSubIac:
          state_ = b == kSe ? kData : kSub;
          if (b != kSe) sub_.push_back(b);
          // Every COM-PORT-OPTION setting is taken as asked: the answer repeats it.
          if (b == kSe && sub_.size() >= 2 && sub_[0] == kComPort && sub_[1] < 100) {
            Frame answer = {kIac, kSb, kComPort, static_cast<uint8_t>(sub_[1] + 100)};
            for (size_t k = 2; k < sub_.size(); ++k) {
              answer.push_back(sub_[k]);
              if (sub_[k] == kIac) answer.push_back(kIac);
            }
            answer.insert(answer.end(), {kIac, kSe});
            Send(answer, 1000);
          }
          break;
      }
    }
    return out;
  }

  void Negotiate(uint8_t verb, uint8_t option) {
    // Each verb-option pair is answered only once per connection, so a peer that repeats a request
    // cannot set off an endless exchange. WILL and DO for binary or the COM port option are
    // accepted and other options are refused; WONT and DONT get no answer.
    if (!agreed_.insert(uint16_t(verb << 8 | option)).second) return;
    const bool known = option == kBinary || option == kComPort;
    uint8_t answer = 0;
    if (verb == kWill) answer = known ? kDo : kDont;
    if (verb == kDo) answer = known ? kWill : kWont;
    if (answer != 0) Send({kIac, answer, option}, 1000);
  }

  std::unique_ptr<platform::Listener> listener_;
  NetworkMode mode_;
  std::unique_ptr<platform::Socket> client_;
  Frame inbound_;  // Modbus TCP bytes not yet taken
  Frame held_;     // a reply's bytes until they make a whole frame
  uint8_t transaction_[2] = {0, 0};
  int state_ = 0;
  uint8_t verb_ = 0;
  Frame sub_;
  std::set<uint16_t> agreed_;
};

// The scheme printed before the address tells whoever uses the path which framing the port speaks.
const char* SchemeOf(NetworkMode mode) {
  switch (mode) {
    case NetworkMode::kRfc2217:
      return "rfc2217://";
    case NetworkMode::kModbusTcp:
      return "mbtcp://";
    case NetworkMode::kRawTcp:
      break;
  }
  return "tcp://";
}

}  // namespace

void SensorSim::StartOnNetwork(NetworkMode mode, uint16_t port) {
  auto listener = platform::Listener::Listen(port);
  if (!listener) RaiseLastLogError();
  std::string path = SchemeOf(mode) + std::string("127.0.0.1:") + std::to_string(listener->Port());
  Serve(std::make_unique<NetLine>(std::move(listener), mode), std::move(path));
}

}  // namespace sim
