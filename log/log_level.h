#pragma once

#include <cstdint>
#include <string_view>

enum TLogLevel : uint32_t {
  llNone = 0,
  llCritical = 1,
  llError = 2,
  llWarning = 3,
  llInfo = 4,
  llDebug = 5,
  llVerbose = 6,
};

// The name used in the level-change message ("отладка" …).
std::string_view LevelName(TLogLevel level);
// The tag that begins every line of the level ("[E] " …); empty for llNone.
std::string_view LevelTag(TLogLevel level);
// Lines of these levels are forced to disk before any later line is written.
inline bool LevelFlushes(TLogLevel level) {
  return level == llCritical || level == llError;
}
