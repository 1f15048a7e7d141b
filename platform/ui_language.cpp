/*
 * Takes the leading letters of a locale name, lower-cased, and keeps them only when they form a
 * code of two or three letters.
 */
#include "platform/ui_language.h"

namespace platform {

std::string LanguageOfLocale(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') break;
    code += c;
  }
  if (code.size() < 2 || code.size() > 3 || code == "c" || code == "posix") return {};
  return code;
}

}  // namespace platform
