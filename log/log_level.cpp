/*
 * Maps each TLogLevel to its display name and its line tag; a value outside the enumerators falls
 * out of the switch to an empty view.
 */
#include "log/log_level.h"

std::string_view LevelName(TLogLevel level) {
  switch (level) {
    case llNone:
      return "отключен";
    case llCritical:
      return "критический";
    case llError:
      return "ошибки";
    case llWarning:
      return "предупреждения";
    case llInfo:
      return "информация";
    case llDebug:
      return "отладка";
    case llVerbose:
      return "подробный";
  }
  return {};
}

std::string_view LevelTag(TLogLevel level) {
  switch (level) {
    case llNone:
      // Write never emits at llNone, so this tag is never placed in a line.
      return {};
    case llCritical:
      return "[C] ";
    case llError:
      return "[E] ";
    case llWarning:
      return "[W] ";
    case llInfo:
      return "[I] ";
    case llDebug:
      return "[D] ";
    case llVerbose:
      return "[V] ";
  }
  return {};
}
