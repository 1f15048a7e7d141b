#pragma once
// Displacement and temperature read again and again, for watching a sensor
// while its target moves.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/failure.h"

class TModbus;

struct TWatchPlan {
  uint32_t interval_ms = 200;  // from the start of one reading to the next
  uint64_t count = 0;          // readings in all; 0: until stopped
};

struct TWatchSample {
  platform::LocalTime time;  // when the reading began
  double seconds = 0;        // since the watch began, by a steady clock
  bool ok = false;
  double l = 0;                      // mm, when ok
  double t = 0;                      // °C, when ok
  std::optional<Exception> failure;  // when not ok
};

// On the link's port, opened for the watch and closed after: reads L and T at
// the link's address every plan.interval_ms (at once after a reading that took
// longer) and hands each reading to sample; a failed reading carries its
// failure and the watch goes on. Only failures are logged. Ends after
// plan.count readings or when the link's stop event is signalled, never by a
// failure of a reading; a port that cannot be opened is raised.
void RunWatch(TModbus& link, const TWatchPlan& plan,
              const std::function<void(const TWatchSample&)>& sample);
