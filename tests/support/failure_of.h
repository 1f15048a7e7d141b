#pragma once
// The text, the kind or the whole of the failure an action raises, for comparing in a table.

#include <functional>
#include <optional>
#include <string>

#include "platform/failure.h"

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

// What action raises, its facts with it; nullopt when it raises nothing.
inline std::optional<Exception> RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e;
  }
  return std::nullopt;
}
