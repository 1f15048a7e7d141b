#include "app/production_line.h"

#include "app/commissioning.h"
#include "app/journal.h"
#include "app/link_mode.h"
#include "app/port_session.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

bool Stopped(const TModbus& link) {
  return StopRequested(link.GetStopEvent());
}

// The serial number of the sensor answering at address 0, if one does.
std::optional<int32_t> LookAtZero(TModbus& link) {
  link.SetAddress(0);
  try {
    int32_t serial = 0;
    link.ReadSN(serial);
    return serial;
  } catch (const Exception&) {
    if (Stopped(link)) throw;
    return std::nullopt;  // nobody there, or no clear answer yet
  }
}

// Looks every poll_ms until present() holds for what address 0 answers;
// false when stopped first.
template <typename Pred>
bool WaitFor(TModbus& link, const TLinePlan& plan, Pred present, std::optional<int32_t>& seen) {
  // Hours of looking must not fill the log: no frames, no time-outs.
  const TLinkMode quiet(link, {link.GetReplyTimeout(), llNone, llError});
  bool stopped = false;
  try {
    WithOpenPort(link, [&] {
      for (;;) {
        seen = LookAtZero(link);
        if (present(seen)) return;
        stopped = platform::WaitHandle(link.GetStopEvent(), static_cast<int>(plan.poll_ms)) == 0;
        if (stopped) return;
      }
    });
  } catch (const Exception&) {
    if (Stopped(link)) return false;
    throw;
  }
  return !stopped;
}

}  // namespace

TLineSummary RunProductionLine(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks) {
  TLineSummary summary;
  int next = plan.from;
  while (next <= plan.to && !Stopped(link)) {
    if (hooks.waiting) hooks.waiting();
    std::optional<int32_t> serial;
    if (!WaitFor(
            link, plan, [](const auto& s) { return s.has_value(); }, serial))
      break;
    if (hooks.found) hooks.found(*serial);

    TLineTurn turn;
    turn.serial_number = serial;
    turn.address = static_cast<uint8_t>(next);
    try {
      const TReadings r = RunCommissioning(
          link, turn.address, [](TRow, const std::string&) {}, plan.journal_path,
          hooks.journal_failed);
      turn.ok = r.new_address.has_value();
      turn.result = turn.ok ? kJournalOk : kJournalNoAnswer;
    } catch (const Exception& e) {
      turn.result = e.Message();
    }
    if (turn.ok) {
      ++summary.configured;
      ++next;
    } else {
      ++summary.failed;
    }
    if (hooks.done) hooks.done(turn);
    if (next > plan.to || Stopped(link)) break;

    // Gone once address 0 is silent or another sensor answers it.
    std::optional<int32_t> now;
    if (!WaitFor(
            link, plan, [&](const auto& s) { return s != serial; }, now))
      break;
  }
  return summary;
}
