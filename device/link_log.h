#pragma once
// The link's own log lines go to the global Log when it exists.

#include <string_view>

#include "log/log.h"

inline void LinkLog(std::string_view text, TLogLevel level) {
  if (Log) Log->Write(text, level);
}
