/*
 * Turns a failed request on a Modbus link into a forgivable outcome by its failure kind, or
 * rethrows it.
 */
#include "app/ops/ask_sensor.h"

#include "device/modbus.h"
#include "platform/failure.h"

std::optional<TAsked> OutcomeOf(const TModbus& link, const Exception& failure) {
  // A stop is checked first, so a timeout caused by a stop is raised rather than taken as silence.
  if (link.StopRequested()) return std::nullopt;
  switch (failure.Kind()) {
    case FailureKind::kReadTimeout:
      return TAsked::kSilent;
    case FailureKind::kBadReply:
      return TAsked::kGarbled;
    case FailureKind::kSensorException:
      return TAsked::kRefused;
    default:
      return std::nullopt;
  }
}

TAskResult AskSensor(TModbus& link, const std::function<void()>& ask) {
  try {
    ask();
    return {};
  } catch (const Exception& e) {
    const auto outcome = OutcomeOf(link, e);
    // A bare throw raises the original exception unchanged.
    if (!outcome) throw;
    return {*outcome, e};
  }
}
