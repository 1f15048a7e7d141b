#pragma once
// Asking a sensor and forgiving what a restart or a shared bus may do to the
// answer: the one rule of "Пуск"'s read-back, the restart, the production
// line and the scan. A stop, and every failure of the line itself (the port,
// a write, an adapter that went away), is raised, never forgiven.

#include <functional>
#include <optional>

#include "platform/failure.h"

class TModbus;

// What asking came to.
enum class TAsked {
  kAnswered,  // the reply passed every check
  kSilent,    // no reply in time: an empty address, a sensor still restarting
  kGarbled,   // a reply that failed its checks: a collision, a reply cut short
  kRefused,   // the sensor's exception reply
};

// The outcome failure stands for; nullopt when it must be raised (a stop, the line's own).
std::optional<TAsked> OutcomeOf(const TModbus& link, const Exception& failure);

struct TAskResult {
  TAsked outcome = TAsked::kAnswered;
  std::optional<Exception> failure;  // the link's (already logged) when not answered
};

// Runs ask, one or more commands on the open link, under the rule above.
TAskResult AskSensor(TModbus& link, const std::function<void()>& ask);
