#pragma once
// The text of the failure an action raises, for comparing in a table.

#include <functional>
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
