#include "app/ops/production_line.h"

#include <chrono>
#include <map>
#include <set>

#include "app/ops/ask_sensor.h"
#include "app/ops/commissioning.h"
#include "app/port/link_mode.h"
#include "app/port/port_session.h"
#include "app/store/journal.h"
#include "device/modbus.h"
#include "platform/failure.h"

namespace {

using Clock = std::chrono::steady_clock;

// What address 0 answered to one look: a serial number, silence, or a failure
// that is no silence (two sensors at once, an exception reply).
struct TLook {
  std::optional<int32_t> serial;
  std::string failure;
};

// Under AskSensor: a failure of the sensor's side is an answer to report or
// wait out; a stop and the port's own failures end the line.
TLook LookAtZero(TModbus& link) {
  link.SetAddress(0);
  int32_t serial = 0;
  const TAskResult asked = AskSensor(link, [&] { link.ReadSN(serial); });
  switch (asked.outcome) {
    case TAsked::kAnswered:
      return {serial, {}};
    case TAsked::kSilent:
      return {};
    case TAsked::kGarbled:
    case TAsked::kRefused:
      break;
  }
  return {std::nullopt, asked.failure->Text()};  // for the face to tell
}

// The address register at the link's address, if a sensor answers there.
std::optional<uint8_t> AskAddress(TModbus& link, uint8_t at) {
  link.SetAddress(at);
  uint8_t address = 0;
  if (AskSensor(link, [&] { link.ReadAddr(address); }).outcome != TAsked::kAnswered)
    return std::nullopt;
  return address;
}

// Hours of looking must not fill the log: no frames, no time-outs.
TLinkModeSettings Quiet(const TModbus& link) {
  return {link.GetReplyTimeout(), llNone, llError};
}

// Looks every poll_ms until done(look) holds; false when stopped first.
// Failures that are no silence are told once per text.
template <typename Done>
bool WaitFor(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks, Done done) {
  const TLinkMode quiet(link, Quiet(link));
  std::set<std::string> told;
  bool stopped = false;
  try {
    WithOpenPort(link, [&] {
      for (;;) {
        const TLook look = LookAtZero(link);
        if (!look.failure.empty() && told.insert(look.failure).second && hooks.trouble)
          hooks.trouble(look.failure);
        if (done(look)) return;
        stopped = platform::WaitHandle(link.GetStopEvent(), static_cast<int>(plan.poll_ms)) == 0;
        if (stopped) return;
      }
    });
  } catch (const Exception&) {
    if (link.StopRequested()) return false;
    throw;
  }
  return !stopped;
}

// Asks, for up to budget_ms (one round at least), where the sensor of a failed
// turn is: at its new address, or at address 0 with its serial number and the
// address it reports.
void Locate(TModbus& link, const TLinePlan& plan, int32_t serial, uint32_t budget_ms,
            TLineTurn& turn) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(budget_ms);
  const TLinkMode quiet(link, Quiet(link));
  turn.where = TLineWhere::kUnknown;
  try {
    WithOpenPort(link, [&] {
      for (;;) {
        if (const auto reported = AskAddress(link, turn.address)) {
          turn.where = TLineWhere::kNewAddress;
          turn.reported = reported;
          return;
        }
        if (LookAtZero(link).serial == serial) {
          if (const auto reported = AskAddress(link, 0)) {
            turn.where =
                *reported == turn.address ? TLineWhere::kNewAddress : TLineWhere::kOldAddress;
            turn.reported = reported;
            return;
          }
        }
        if (Clock::now() >= end ||
            platform::WaitHandle(link.GetStopEvent(), static_cast<int>(plan.poll_ms)) == 0)
          return;
      }
    });
  } catch (const Exception&) {
    if (!link.StopRequested()) throw;
  }
  turn.stopped = link.StopRequested();
}

// "Пуск" of the sensor with serial to address, and, when it failed after the
// address was written, where the sensor is.
TLineTurn RunTurn(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks, int32_t serial,
                  uint8_t address) {
  TLineTurn turn;
  turn.serial_number = serial;
  turn.address = address;
  bool written = false;  // the write of the address may have reached the sensor
  const TRowSink row = [&](TRow r, const std::string&) {
    if (r == kRowOldAddr) written = true;  // the write follows at once
  };
  uint32_t budget = 0;  // a read-back that went unanswered has spent the budget already
  try {
    const TReadings readings = RunCommissioning(link, address, row, plan.journal_path,
                                                hooks.journal_failed, plan.restart_budget_ms);
    turn.ok = readings.Configured();
    turn.result = JournalResult(readings);
    if (readings.AddressMismatch()) {
      // It answers at the new address, whatever it says: that address is taken.
      turn.where = TLineWhere::kNewAddress;
      turn.reported = address;
      return turn;
    }
  } catch (const Exception& e) {
    turn.result = e.Message();
    if (!link.StopRequested() && !OutcomeOf(link, e)) throw;
    turn.failure = e;
    budget = plan.restart_budget_ms;
  }
  if (turn.ok) return turn;
  if (link.StopRequested()) {
    turn.stopped = true;
    turn.where = written ? TLineWhere::kUnknown : TLineWhere::kUntouched;
    return turn;
  }
  if (!written) return turn;
  Locate(link, plan, serial, budget, turn);
  return turn;
}

}  // namespace

TLineSummary RunProductionLine(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks) {
  TLineSummary summary;
  std::map<int32_t, uint8_t> given;  // serial number -> the address it was given in this run
  int next = plan.from;
  while (next <= plan.to && !link.StopRequested()) {
    if (hooks.waiting) hooks.waiting();
    std::optional<int32_t> serial;
    std::optional<int32_t> told_again;
    const bool present = WaitFor(link, plan, hooks, [&](const TLook& look) {
      if (look.serial != told_again) told_again.reset();
      if (!look.serial) return false;
      const auto it = given.find(*look.serial);
      if (it == given.end()) {
        serial = look.serial;
        return true;
      }
      if (!told_again && hooks.again) hooks.again(it->first, it->second);
      told_again = look.serial;
      return false;
    });
    if (!present) break;
    if (hooks.found) hooks.found(*serial);

    const TLineTurn turn = RunTurn(link, plan, hooks, *serial, static_cast<uint8_t>(next));
    if (turn.ok)
      ++summary.configured;
    else
      ++summary.failed;
    // An address the sensor has, or may have, is never given again.
    if (turn.ok || turn.where == TLineWhere::kNewAddress || turn.where == TLineWhere::kUnknown) {
      given[*serial] = static_cast<uint8_t>(next);
      ++next;
    }
    if (hooks.done) hooks.done(turn);
    if (next > plan.to || link.StopRequested()) break;

    // Gone once address 0 is silent or answers with another serial number.
    if (!WaitFor(link, plan, hooks,
                 [&](const TLook& look) { return look.failure.empty() && look.serial != serial; }))
      break;
  }
  return summary;
}
