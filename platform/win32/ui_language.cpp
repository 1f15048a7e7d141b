/*
 * Gives the language of the user's interface as text, or empty when the language id has no locale
 * name.
 */
#include "platform/ui_language.h"
#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

std::string SystemLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  return LanguageOfLocale(win32::Utf8(name));
}

}  // namespace platform
