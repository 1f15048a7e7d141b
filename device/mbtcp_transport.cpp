// A Modbus TCP gateway under an RTU link: each request goes as an MBAP frame
// (the sensor's address as the unit id, no CRC) and each reply comes back as
// the RTU frame the sensor would have sent, its CRC computed here, so that the
// link, its checks and its log stay those of a serial line.

#include <algorithm>
#include <array>
#include <vector>

#include "device/modbus.h"
#include "device/stream_transport.h"

namespace {

constexpr size_t kHeader = 7;  // transaction, protocol, length (2 bytes each), unit
constexpr size_t kMaxAdu = kHeader + 253;
// How many requests back an answer may belong to and still be passed over as late.
constexpr uint16_t kLateAnswers = 16;

// The gateway's own exceptions: no path to the sensor, or the sensor did not answer.
constexpr uint8_t kPathUnavailable = 0x0A;
constexpr uint8_t kTargetFailed = 0x0B;

size_t AduLength(const uint8_t* adu, size_t count) {
  if (count < 6) return 0;
  return 6 + (size_t{adu[4]} << 8 | adu[5]);
}

class ModbusTcpTransport : public StreamTransport {
 public:
  using StreamTransport::StreamTransport;

  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    if (count < 4) return TransportResult::kDone;  // no frame: nothing a gateway could carry
    pending_.clear();  // what is left of an earlier reply answers nothing now
    const size_t pdu = count - 3;
    ++transaction_;
    unit_ = data[0];
    std::array<uint8_t, kMaxAdu> adu{};
    const size_t length = pdu + 1;
    adu[0] = static_cast<uint8_t>(transaction_ >> 8);
    adu[1] = static_cast<uint8_t>(transaction_);
    adu[4] = static_cast<uint8_t>(length >> 8);
    adu[5] = static_cast<uint8_t>(length);
    adu[6] = unit_;
    const size_t n = std::min(pdu, kMaxAdu - kHeader);
    std::copy(data + 1, data + 1 + n, adu.begin() + kHeader);
    return StreamTransport::Send(adu.data(), kHeader + n, stop, timeout_ms);
  }

  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int) override {
    count = 0;
    // A reply is one message here, but the link may take it in pieces (its
    // first byte, then the rest): what it did not take waits for the next call.
    if (!pending_.empty()) return TakePending(buffer, size, count);
    std::array<uint8_t, kMaxAdu> adu{};
    size_t got = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const TransportResult r = Collect(adu.data(), adu.size(), got, stop, deadline, AduLength);
      if (r != TransportResult::kDone) return r;
      // A late answer to an earlier request: this one's may follow it.
      if (!LateAnswer(adu.data(), got)) break;
      if (Clock::now() >= deadline) return TransportResult::kTimeout;
    }
    const bool matches = got > kHeader && (adu[0] << 8 | adu[1]) == transaction_ && adu[2] == 0 &&
                         adu[3] == 0 && AduLength(adu.data(), got) == got && adu[6] == unit_;
    if (!matches) {
      // Not the answer to this request: the bytes as they came, which the
      // link's check refuses as it refuses a garbled reply.
      pending_.assign(adu.begin(), adu.begin() + static_cast<std::ptrdiff_t>(got));
      return TakePending(buffer, size, count);
    }
    const uint8_t* pdu = adu.data() + kHeader;
    const size_t pdu_length = got - kHeader;
    if (pdu_length == 2 && (pdu[0] & 0x80) &&
        (pdu[1] == kPathUnavailable || pdu[1] == kTargetFailed))
      return TransportResult::kTimeout;  // as a sensor that did not answer
    std::array<uint8_t, kMaxAdu> frame{};
    frame[0] = unit_;
    std::copy(pdu, pdu + pdu_length, frame.begin() + 1);
    const uint16_t crc = TModbus::Crc16(frame.data(), static_cast<int32_t>(pdu_length + 1));
    frame[pdu_length + 1] = static_cast<uint8_t>(crc);
    frame[pdu_length + 2] = static_cast<uint8_t>(crc >> 8);
    pending_.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(pdu_length + 3));
    return TakePending(buffer, size, count);
  }

  bool Purge() override {
    pending_.clear();
    return StreamTransport::Purge();
  }

 private:
  // A whole MBAP frame whose transaction id is one of the last few sent before this one.
  bool LateAnswer(const uint8_t* adu, size_t count) const {
    if (count <= kHeader || AduLength(adu, count) != count || adu[2] != 0 || adu[3] != 0)
      return false;
    const uint16_t behind = static_cast<uint16_t>(transaction_ - (adu[0] << 8 | adu[1]));
    return behind >= 1 && behind <= kLateAnswers;
  }

  TransportResult TakePending(uint8_t* buffer, size_t size, size_t& count) {
    count = std::min(pending_.size(), size);
    std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    return TransportResult::kDone;
  }

  std::vector<uint8_t> pending_;
  uint16_t transaction_ = 0;
  uint8_t unit_ = 0;
};

}  // namespace

std::unique_ptr<ITransport> MakeModbusTcpTransport(std::unique_ptr<platform::Socket> socket,
                                                   platform::NativeHandle stop, int silence_ms) {
  return std::make_unique<ModbusTcpTransport>(std::move(socket), stop, silence_ms);
}
