#include "platform/ui_language.h"

#include <cstdlib>

namespace platform {

std::string SystemLanguage() {
  // The order the C library itself takes for messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageOfLocale(value);
  }
  return {};
}

}  // namespace platform
