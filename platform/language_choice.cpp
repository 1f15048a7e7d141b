/*
 * Pulls --lang out of the argument list and sets the process language from the option, then the
 * setting, then the system code, falling back to kSourceLanguage. The warning and error texts are
 * built only after SetLanguage has run, so they come out in the language just chosen.
 */
#include "platform/language_choice.h"

#include <algorithm>

#include "platform/tr_format.h"

namespace platform {
namespace {

std::string Lower(std::string text) {
  // Only ASCII A–Z is lowered. Other bytes, UTF-8 ones included, pass unchanged, and the unsigned
  // char parameter keeps high bytes from going negative.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

std::string KnownList() {
  std::string list;
  for (const std::string& code : KnownLanguages()) list += (list.empty() ? "" : ", ") + code;
  return list;
}

}  // namespace

std::optional<std::string> TakeLanguageOption(std::vector<std::string>& args) {
  std::optional<std::string> value;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--lang") {
      // A trailing "--lang" yields an empty value and only it is erased. i is not advanced because
      // erase moves the next argument into place, so a later --lang overrides an earlier one.
      value = i + 1 < args.size() ? args[i + 1] : std::string();
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, args.size())));
    } else if (args[i].rfind("--lang=", 0) == 0) {
      value = args[i].substr(7);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return value;
}

TLanguageChoice ApplyLanguage(const std::optional<std::string>& option, const std::string& setting,
                              const std::string& system) {
  TLanguageChoice choice;
  const std::string set = Lower(setting);
  const bool option_known = option && LanguageKnown(Lower(*option));
  // An unknown option is never tried. For option "xx" and setting "DE", SetLanguage("de") is the
  // first call made.
  if (!(option_known && SetLanguage(Lower(*option))) && !SetLanguage(set) &&
      !SetLanguage(Lower(system)))
    SetLanguage(kSourceLanguage);
  // Both texts in the language chosen, so the user can read them.
  if (!set.empty() && !LanguageKnown(set))
    choice.warning =
        TrFormat("[Setup] Language={}: такого языка нет; допустимо {}", setting, KnownList());
  if (option && !option_known)
    choice.error =
        TrFormat("--lang: \"{}\" — такого языка нет; допустимо {}", *option, KnownList());
  return choice;
}

}  // namespace platform
