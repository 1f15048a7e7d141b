#pragma once
// The language the system asks the user's programs to speak, as a code of
// two or three lower-case letters ("ru", "en"); empty when the system names
// none (the C locale). Linux: the first of LC_ALL, LC_MESSAGES and LANG that
// is set; Windows: the user's interface language.

#include <string>

namespace platform {

std::string SystemLanguage();

// The language part of a locale name: "en_US.UTF-8" and "en-US" give "en";
// "C", "POSIX" and what has no letters in front give "".
std::string LanguageOfLocale(const std::string& locale);

}  // namespace platform
