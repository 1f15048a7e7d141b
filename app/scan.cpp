#include "app/scan.h"

#include "app/link_mode.h"
#include "app/port_session.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

// The error record's code of a time-out.
constexpr int32_t kTimeoutCode = 2;

// Reads the address register: true when a sensor answered; a time-out is the
// silence of an empty address, a debug line; other failures go into step.
bool Answers(TModbus& link, TScanStep& step) {
  const TLinkMode expect_silence(link, {link.GetReplyTimeout(), llDebug, link.GetLogLimit()});
  try {
    uint8_t reported = 0;
    link.ReadAddr(reported);
    return true;
  } catch (const Exception& e) {
    if (StopRequested(link.GetStopEvent())) throw;
    if (link.GetErrorCode() != kTimeoutCode) step.failure = e.Message();
    return false;
  }
}

}  // namespace

std::vector<TScanFind> ScanBus(TModbus& link, const TScanRange& range,
                               const std::function<void(const TScanStep&)>& step) {
  std::vector<TScanFind> found;
  const TLinkMode mode(link, {range.wait_ms, link.GetTimeoutLogLevel(), link.GetLogLimit()});
  WithOpenPort(link, [&] {
    for (int address = range.from; address <= range.to; ++address) {
      TScanStep s;
      s.address = static_cast<uint8_t>(address);
      link.SetAddress(s.address);
      if (Answers(link, s)) {
        try {
          TScanFind sensor{s.address, 0, 0};
          link.ReadSN(sensor.serial_number);
          link.ReadVer(sensor.version);
          s.found = sensor;
          found.push_back(sensor);
        } catch (const Exception& e) {
          if (StopRequested(link.GetStopEvent())) throw;
          s.failure = e.Message();  // it answered once: this one is no silence
        }
      }
      step(s);
    }
  });
  return found;
}
