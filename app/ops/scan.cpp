#include "app/ops/scan.h"

#include <algorithm>

#include "app/ops/ask_sensor.h"
#include "app/port/link_mode.h"
#include "app/port/port_session.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

// What is left of a late or broken reply must pass before the next request.
constexpr uint32_t kQuietMs = 50;
constexpr uint32_t kDrainMaxMs = 2000;

const char kCollision[] =
    "ответы нескольких датчиков наложились: похоже, этот адрес у нескольких датчиков";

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

// Reads the address register: true when a sensor answered; a time-out is the
// silence of an empty address, a debug line; other failures go into step. A
// reply from another address is a late one meant for an earlier request: the
// line is drained and the address asked again, once.
bool Answers(TModbus& link, TScanStep& step) {
  const TLinkMode expect_silence(link, {link.GetReplyTimeout(), llDebug, link.GetLogLimit()});
  for (int attempt = 0;; ++attempt) {
    uint8_t reported = 0;
    const TAskResult asked = AskSensor(link, [&] { link.ReadAddr(reported); });
    if (asked.outcome == TAsked::kAnswered) return true;
    if (asked.outcome == TAsked::kSilent) return false;
    link.Drain(kQuietMs, kDrainMaxMs);
    const auto from = link.GetReplyAddress();
    const bool stranger = from && *from != link.GetAddress();
    if (stranger && attempt == 0) continue;
    step.failure = Collided(link) ? kCollision : asked.failure;
    return false;
  }
}

}  // namespace

std::vector<TScanFind> ScanBus(TModbus& link, const TScanRange& range,
                               const std::function<void(const TScanStep&)>& step) {
  std::vector<TScanFind> found;
  const TLinkMode mode(link, {range.wait_ms, link.GetTimeoutLogLevel(), link.GetLogLimit()});
  const TWholeReplies whole(link);
  // Every sensor answers address 0 besides its own: it is no sensor of its own.
  const int from = std::max<int>(range.from, 1);
  WithOpenPort(link, [&] {
    for (int address = from; address <= range.to; ++address) {
      TScanStep s;
      s.address = static_cast<uint8_t>(address);
      link.SetAddress(s.address);
      if (Answers(link, s)) {
        TScanFind sensor{s.address, 0, 0};
        const TAskResult asked = AskSensor(link, [&] {
          link.ReadSN(sensor.serial_number);
          link.ReadVer(sensor.version);
        });
        if (asked.outcome == TAsked::kAnswered) {
          s.found = sensor;
          found.push_back(sensor);
        } else {
          link.Drain(kQuietMs, kDrainMaxMs);
          s.failure = asked.failure;  // it answered once: this one is no silence
        }
      }
      step(s);
    }
  });
  return found;
}
