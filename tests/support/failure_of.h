#pragma once
// The text or the kind of the failure an action raises, for comparing in a table.

#include <functional>
#include <optional>
#include <string>

#include "log/failure.h"

inline constexpr const char* kNoFailure = "(no failure)";

inline std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return kNoFailure;
}

// The kind of what action raises; nullopt when it raises nothing.
inline std::optional<FailureKind> KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Kind();
  }
  return std::nullopt;
}
