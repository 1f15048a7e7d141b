#include "app/ops/watch.h"

#include <algorithm>
#include <chrono>

#include "app/port/link_mode.h"
#include "app/port/port_session.h"
#include "device/modbus.h"
#include "platform/failure.h"

namespace {

using Clock = std::chrono::steady_clock;

TWatchSample ReadSample(TModbus& link, Clock::time_point start) {
  TWatchSample s;
  s.time = platform::LocalNow();
  s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  try {
    link.ReadL(s.l);
    link.ReadT(s.t);
    s.ok = true;
  } catch (const Exception& e) {
    // An adapter that went away ends the watch: no reading would follow.
    if (e.Kind() == FailureKind::kDisconnected) throw;
    s.failure = e;
  }
  return s;
}

// Waits until next unless the link is stopped first; true when stopped.
bool WaitUntil(const TModbus& link, Clock::time_point next) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  const int ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
  return platform::WaitHandle(link.GetStopEvent(), ms) == 0;
}

}  // namespace

void RunWatch(TModbus& link, const TWatchPlan& plan,
              const std::function<void(const TWatchSample&)>& sample) {
  WithOpenPort(link, [&] {
    // An hour of readings must not grow the log by megabytes: failures only.
    const TLinkMode failures_only(link, {link.GetReplyTimeout(), llError, llError});
    const Clock::time_point start = Clock::now();
    const auto interval = std::chrono::milliseconds(plan.interval_ms);
    Clock::time_point next = start;
    for (uint64_t done = 0; plan.count == 0 || done < plan.count; ++done) {
      if (WaitUntil(link, next)) return;
      next = std::max(next + interval, Clock::now());
      const TWatchSample s = ReadSample(link, start);
      if (link.StopRequested()) return;  // cut short: no reading
      sample(s);
    }
  });
}
