// RFC 2217: the RTU bytes over Telnet, the PC setting the remote serial port
// itself (speed, framing, no flow control) and purging it through the
// COM-PORT-OPTION, so that nothing depends on how the server was set up.

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "device/line_stats.h"
#include "device/stream_transport.h"
#include "log/failure.h"
#include "platform/os_error.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// COM-PORT-OPTION commands; the server answers each with the code plus 100.
constexpr uint8_t kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5,
                  kPurgeData = 12;
constexpr uint8_t kAnswer = 100;
constexpr uint8_t kPurgeBoth = 3, kOneStopBit = 1, kNoFlowControl = 1;
// How long the server may take to answer a setting or a purge.
constexpr int kAnswerMs = 3000;
// A purge's answer comes at once from a server that gives one; some give none.
constexpr int kPurgeAnswerMs = 500;
constexpr int kWriteMs = 1000;
// The longest subnegotiation taken: an RFC 2217 answer is at most 6 bytes
// (the option, the code, a 4-byte speed), a server's signature a short text.
constexpr size_t kMaxSubnegotiation = 64;
// Option requests answered in one wait: a server asks for a few at most, and
// more is a flood that would have us write without end.
constexpr int kAnswersPerWait = 32;

class TelnetTransport : public StreamTransport, public ISerialLine {
 public:
  using StreamTransport::StreamTransport;

  ISerialLine* SerialLine() override { return this; }
  bool SetTimeouts() override { return true; }  // the socket's waits bound every read
  bool Configure(int32_t baud_rate, int32_t parity) override {
    if (!negotiated_) {
      negotiated_ = true;
      we_will_[kBinary] = he_will_[kBinary] = we_will_[kComPort] = true;
      if (!Write({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort})) return false;
    }
    // Parity 0 none, 1 odd, 2 even, 3 mark, 4 space is the option's 1 to 5.
    const uint8_t parity_value = parity >= 0 && parity <= 4 ? static_cast<uint8_t>(parity + 1) : 1;
    const uint32_t baud = static_cast<uint32_t>(baud_rate);
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> settings = {
        {kSetBaud,
         {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
          static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)}},
        {kSetDataSize, {8}},
        {kSetParity, {parity_value}},
        {kSetStopSize, {kOneStopBit}},
        {kSetControl, {kNoFlowControl}},
    };
    for (const auto& [code, value] : settings) {
      answers_[code].clear();
      if (!Write(Command(code, value))) return false;
    }
    for (const auto& [code, value] : settings) {
      if (!AwaitAnswer(code)) return false;
      if (StopRequested(Stop())) return true;
      if (answers_[code] != value) return Fail(platform::ProtocolError());
    }
    char_us_ = ::CharTimeUs(baud_rate, parity);  // the server's line, as set
    return true;
  }

  double CharTimeUs() const override { return char_us_; }
  bool Purge() override {
    ForgetCarry();
    // Through the decoder: a command cut in two by a raw discard would leave
    // it lost. What is queued now, within the budget, without waiting.
    BeginWait(Clock::now());
    std::array<uint8_t, 256> scrap{};
    for (size_t read = 0; read < kReadBudget; read += scrap.size()) {
      size_t n = 0;
      const auto result = Connection().ReadSome(scrap.data(), scrap.size(), n, Stop(), 0);
      if (result == TransportResult::kTimeout) break;
      if (const auto end = Ends(result)) return *end;
      Decode(scrap.data(), n);
      if (Fault() != 0) return Fail(Fault());
    }
    // The remote port only once it is ours; a server that left a purge
    // unanswered is not waited for again.
    if (char_us_ == 0) return true;
    answers_[kPurgeData].clear();
    if (!Write(Command(kPurgeData, {kPurgeBoth}))) return false;
    if (!purge_answers_) return true;
    if (AwaitAnswer(kPurgeData, kPurgeAnswerMs)) return true;
    if (platform::LastError() != platform::TimedOutError()) return false;
    purge_answers_ = false;
    return true;
  }

  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    std::vector<uint8_t> escaped;
    escaped.reserve(count + 8);
    for (size_t i = 0; i < count; ++i) {
      escaped.push_back(data[i]);
      if (data[i] == kIac) escaped.push_back(kIac);
    }
    return StreamTransport::Send(escaped.data(), escaped.size(), stop, timeout_ms);
  }

 protected:
  // The data bytes among the received ones; commands are answered or noted.
  size_t Decode(uint8_t* bytes, size_t count) override {
    size_t out = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[i];
      switch (state_) {
        case State::kData:
          if (b == kIac)
            state_ = State::kIac;
          else
            bytes[out++] = b;
          break;
        case State::kIac:
          state_ = State::kData;
          if (b == kIac) {
            bytes[out++] = b;
          } else if (b >= kWill && b <= kDont) {
            verb_ = b;
            state_ = State::kOption;
          } else if (b == kSb) {
            sub_.clear();
            state_ = State::kSub;
          }  // any other command (NOP, GA, ...) carries nothing for us
          break;
        case State::kOption:
          state_ = State::kData;
          Negotiate(verb_, b);
          break;
        case State::kSub:
          if (b == kIac)
            state_ = State::kSubIac;
          else
            AddToSub(b);
          break;
        case State::kSubIac:
          if (b == kSe) {
            state_ = State::kData;
            Subnegotiation();
          } else {
            AddToSub(b);  // an escaped 0xFF
            state_ = State::kSub;
          }
          break;
      }
      if (Fault() != 0) break;
    }
    return out;
  }

  void BeginWait(Clock::time_point end) override {
    wait_end_ = end;
    answers_left_ = kAnswersPerWait;
  }

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };

  static std::vector<uint8_t> Command(uint8_t code, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> out = {kIac, kSb, kComPort, code};
    for (uint8_t b : value) {
      out.push_back(b);
      if (b == kIac) out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
    return out;
  }

  bool Write(const std::vector<uint8_t>& bytes, int limit_ms = kWriteMs) {
    return Ends(StreamTransport::Send(bytes.data(), bytes.size(), Stop(), limit_ms)).value_or(true);
  }

  void AddToSub(uint8_t b) {
    if (sub_.size() < kMaxSubnegotiation)
      sub_.push_back(b);
    else
      SetFault(platform::ProtocolError());
  }

  // An answer to the server's request, within the wait in progress: a server
  // that asks without end, or never reads what it asked for, breaks the connection.
  void Answer(uint8_t verb, uint8_t option) {
    if (answers_left_-- <= 0) return SetFault(platform::ProtocolError());
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(wait_end_ - Clock::now()).count();
    const int limit = static_cast<int>(std::clamp<int64_t>(left, 0, kWriteMs));
    if (!Write({kIac, verb, option}, limit)) SetFault(platform::LastError());
  }

  static bool Fail(int code) {
    platform::SetLastError(code);
    return false;
  }

  // How a step that waits on the server ends, nothing when it went through.
  // A stop counts as success: the link's next wait tells it.
  static std::optional<bool> Ends(TransportResult result) {
    switch (result) {
      case TransportResult::kDone:
        return std::nullopt;
      case TransportResult::kStopped:
        return true;
      case TransportResult::kTimeout:
        return Fail(platform::TimedOutError());
      case TransportResult::kFailed:
      case TransportResult::kWaitFailed:
        break;
    }
    return false;
  }

  // Reads (dropping data) until the server answered code, refused the option
  // or the time ran out.
  bool AwaitAnswer(uint8_t code, int limit_ms = kAnswerMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    BeginWait(deadline);
    std::array<uint8_t, 256> scrap{};
    size_t read = 0;
    while (answers_[code].empty()) {
      if (Fault() != 0) return Fail(Fault());
      if (refused_ || read >= kReadBudget) return Fail(platform::ProtocolError());
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Fail(platform::TimedOutError());
      size_t n = 0;
      const auto result =
          Connection().ReadSome(scrap.data(), scrap.size(), n, Stop(), static_cast<int>(left));
      if (const auto end = Ends(result)) return *end;
      read += n;
      Decode(scrap.data(), n);
    }
    if (Fault() != 0) return Fail(Fault());
    return !refused_ || Fail(platform::ProtocolError());
  }

  // Answers only what changes an option's state, so that no loop of answers begins.
  void Negotiate(uint8_t verb, uint8_t option) {
    const bool ours = option == kBinary || option == kSuppressGoAhead || option == kComPort;
    if (option == kComPort && (verb == kDont || verb == kWont)) refused_ = true;
    if (verb == kDo && ours && !we_will_[option]) {
      we_will_[option] = true;
      Answer(kWill, option);
    } else if (verb == kDo && !ours) {
      Answer(kWont, option);
    } else if (verb == kDont && we_will_[option]) {
      we_will_[option] = false;
      Answer(kWont, option);
    } else if (verb == kWill && ours && option != kComPort && !he_will_[option]) {
      he_will_[option] = true;
      Answer(kDo, option);
    } else if (verb == kWill && (!ours || option == kComPort)) {
      Answer(kDont, option);
    } else if (verb == kWont && he_will_[option]) {
      he_will_[option] = false;
      Answer(kDont, option);
    }
  }

  void Subnegotiation() {
    if (sub_.size() < 2 || sub_[0] != kComPort || sub_[1] < kAnswer) return;
    const uint8_t code = static_cast<uint8_t>(sub_[1] - kAnswer);
    if (code >= answers_.size()) return;
    answers_[code].assign(sub_.begin() + 2, sub_.end());
    if (answers_[code].empty()) answers_[code].push_back(0);  // answered, if oddly
  }

  State state_ = State::kData;
  uint8_t verb_ = 0;
  std::vector<uint8_t> sub_;
  std::array<std::vector<uint8_t>, 16> answers_;
  std::array<bool, 256> we_will_{};
  std::array<bool, 256> he_will_{};
  bool negotiated_ = false;
  double char_us_ = 0;  // of the line the server took the settings for; 0 before
  bool purge_answers_ = true;  // the server answers a purge
  bool refused_ = false;
  Clock::time_point wait_end_{};
  int answers_left_ = kAnswersPerWait;
};

}  // namespace

std::unique_ptr<ITransport> MakeTelnetTransport(std::unique_ptr<platform::Socket> socket,
                                                platform::NativeHandle stop, int silence_ms) {
  return std::make_unique<TelnetTransport>(std::move(socket), stop, silence_ms);
}
