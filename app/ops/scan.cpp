#include "app/ops/scan.h"

#include <algorithm>
#include <bitset>
#include <chrono>

#include "app/ops/ask_sensor.h"
#include "app/ops/line_turnaround.h"
#include "app/ops/reply_wait.h"
#include "app/port/link_mode.h"
#include "app/port/port_session.h"
#include "device/modbus.h"
#include "platform/failure.h"

namespace {

// What is left of a late or broken reply must pass before the next request.
constexpr uint32_t kQuietMs = 50;
constexpr uint32_t kDrainMaxMs = 2000;

// Whole replies for a scope, whatever the wait: a scan's wait is for the first byte only.
class TWholeReplies {
 public:
  explicit TWholeReplies(TModbus& link) : link_(link), saved_(link.GetWholeReplies()) {
    link.SetWholeReplies(true);
  }
  ~TWholeReplies() { link_.SetWholeReplies(saved_); }
  TWholeReplies(const TWholeReplies&) = delete;
  TWholeReplies& operator=(const TWholeReplies&) = delete;

 private:
  TModbus& link_;
  const bool saved_;
};

// The last reply came from the link's address but was spoiled on the way:
// what two senders at once leave on the line.
bool Collided(const TModbus& link) {
  const uint8_t* reply = link.GetReplyBuffer();
  const uint32_t length = link.GetReplyLength();
  // Only a frame with a CRC shows it: a network line's checks are its own.
  return link.GetFraming() == TFraming::kRtu && length >= 5 && reply[0] == link.GetAddress() &&
         TModbus::Crc16(reply, static_cast<int32_t>(length)) != 0;
}

// The address a stray reply (one not from the link's address) belongs to: the
// one it names when whole; when broken, its beginning was lost between two
// requests, so it is the previous address's. 0 when nothing came, and on a
// Modbus TCP line, whose link passes over late answers by their transaction.
uint8_t LateFrom(const TModbus& link) {
  if (link.GetFraming() != TFraming::kRtu) return 0;
  const uint8_t* reply = link.GetReplyBuffer();
  const uint32_t length = link.GetReplyLength();
  if (length == 0 || reply[0] == link.GetAddress()) return 0;
  if (length >= 5 && TModbus::Crc16(reply, static_cast<int32_t>(length)) == 0) return reply[0];
  return static_cast<uint8_t>(link.GetAddress() - 1);
}

class TScan {
 public:
  TScan(TModbus& link, const TScanRange& range, const std::function<void(const TScanStep&)>& step)
      : link_(link), range_(range), step_(step) {}

  void Run() {
    // Every sensor answers address 0 besides its own: it is no sensor of its own.
    const int from = std::max<int>(range_.from, 1);
    uint32_t fixed = range_.wait_ms;
    if (fixed == kAutoWait && link_.GetDevicePath().starts_with("mbtcp://")) fixed = kGatewayWaitMs;
    uint32_t wait = fixed;
    for (int address = from; address <= range_.to; ++address) {
      wait = fixed != kAutoWait ? fixed : reply_wait::WaitMs(LineTurnaroundUs(link_));
      step_(Ask(static_cast<uint8_t>(address), wait, false));
      // This address too: its reply may have come just after its own wait.
      AskLateOnes(address + 1);
    }
    // The replies of the last addresses may still be on their way.
    if (range_.to >= from && wait < reply_wait::kMaxMs) {
      Listen(reply_wait::kMaxMs - wait, true);
      AskLateOnes(range_.to + 1);
    }
  }

  std::vector<TScanFind> found;

 private:
  // One address: whether a sensor answers, and what it says.
  TScanStep Ask(uint8_t address, uint32_t wait, bool again) {
    TScanStep s;
    s.address = address;
    s.again = again;
    link_.SetAddress(address);
    if (Answers(s, wait)) {
      // It has answered: its other reads get a master's whole wait.
      const TLinkMode patient(link_,
                              {kLateWaitMs, link_.GetTimeoutLogLevel(), link_.GetLogLimit()});
      try {
        TScanFind sensor{address, 0, 0};
        link_.ReadSN(sensor.serial_number);
        link_.ReadVer(sensor.version);
        if (range_.readings) {
          link_.ReadL(sensor.l);
          link_.ReadT(sensor.t);
        }
        s.found = sensor;
        found.push_back(sensor);
      } catch (const Exception& e) {
        if (!OutcomeOf(link_, e)) throw;
        link_.Drain(kQuietMs, kDrainMaxMs);
        s.failure = e.Message();  // it answered once: this one is no silence
      }
    }
    if (s.found || s.collision || !s.failure.empty()) heard_.set(address);
    return s;
  }

  // Reads the address register: true when a sensor answered; a time-out is
  // the silence of an empty address, a debug line; a collision and other
  // failures go into s. A reply from another address is a late one: that
  // address is noted to be asked again, the line is drained and this address
  // asked again, once.
  bool Answers(TScanStep& s, uint32_t wait) {
    const TLinkMode expect_silence(link_, {wait, llDebug, link_.GetLogLimit()});
    for (int attempt = 0;; ++attempt) {
      try {
        uint8_t reported = 0;
        link_.ReadAddr(reported);
        return true;
      } catch (const Exception& e) {
        const auto outcome = OutcomeOf(link_, e);
        if (!outcome) throw;
        if (outcome == TAsked::kSilent) {
          // A late reply that came just now would go with the next request's
          // purge of the line: caught here, it names its address.
          Listen(0, false);
          return false;
        }
        if (const uint8_t late = LateFrom(link_); late != 0) {
          NoteLate(late);
          if (attempt == 0) continue;
        } else {
          link_.Drain(kQuietMs, kDrainMaxMs);
        }
        s.collision = Collided(link_);
        if (!s.collision) s.failure = e.Message();
        return false;
      }
    }
  }

  // Listens for a reply nobody asked for any more; its time-out is logged
  // when logged is set.
  void Listen(uint32_t ms, bool logged) {
    if (const uint8_t late = Hear(ms, logged); late != 0) NoteLate(late);
  }

  // The address a whole reply that came within ms names; 0 when nothing came,
  // or something broken, which is drained.
  uint8_t Hear(uint32_t ms, bool logged) {
    const TLinkMode expect_silence(
        link_, {ms, logged ? llDebug : llVerbose, std::min(link_.GetLogLimit(), llDebug)});
    uint8_t reply[TModbus::kReplyBufferSize];
    uint32_t count = 0;
    try {
      link_.Receive(reply, sizeof reply, count, ms);
    } catch (const Exception& e) {
      if (!OutcomeOf(link_, e)) throw;
      return 0;
    }
    if (link_.GetFraming() == TFraming::kRtu && count >= 5 &&
        TModbus::Crc16(reply, static_cast<int32_t>(count)) == 0 && reply[0] != 0)
      return reply[0];
    link_.Drain(kQuietMs, kDrainMaxMs);
    return 0;
  }

  // A late reply came from address: it is asked again later. Other late
  // replies may follow it (slow sensors asked after it): each names its
  // address too, and is heard until the line is quiet, so that none is taken
  // for the next request's. kQuietMs is far beyond the silence that ends a
  // frame; a reply later still is a late reply at a later address, which
  // names itself the same way.
  void NoteLate(uint8_t address) {
    late_.set(address);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMaxMs);
    while (std::chrono::steady_clock::now() < end) {
      const uint8_t next = Hear(kQuietMs, false);
      if (next == 0) return;
      late_.set(next);
    }
  }

  // Each address below before whose late reply came, once, with the long wait.
  void AskLateOnes(int before) {
    for (int a = std::max<int>(range_.from, 1); a < before; ++a) {
      if (!late_.test(a) || asked_again_.test(a) || heard_.test(a)) continue;
      asked_again_.set(a);
      const TScanStep s = Ask(static_cast<uint8_t>(a), kLateWaitMs, true);
      if (s.found || s.collision || !s.failure.empty()) step_(s);
    }
    late_.reset();
  }

  TModbus& link_;
  const TScanRange& range_;
  const std::function<void(const TScanStep&)>& step_;
  std::bitset<256> late_;         // addresses whose reply came late, to ask again
  std::bitset<256> asked_again_;  // each asked again once at most
  std::bitset<256> heard_;        // found, or answered with a failure
};

}  // namespace

std::vector<TScanFind> ScanBus(TModbus& link, const TScanRange& range,
                               const std::function<void(const TScanStep&)>& step) {
  const TLinkMode mode(link,
                       {link.GetReplyTimeout(), link.GetTimeoutLogLevel(), link.GetLogLimit()});
  const TWholeReplies whole(link);
  TScan scan(link, range, step);
  WithOpenPort(link, [&] { scan.Run(); });
  return std::move(scan.found);
}
