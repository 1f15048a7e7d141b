#pragma once
// Which language the faces speak, chosen once at start, before any text is
// made: --lang on the command line, else "Language" of section "Setup" in the
// settings file, else the system's; Russian when none of them names a language
// the program has a catalogue for.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Takes "--lang X" or "--lang=X" out of args and gives X; nothing when args
// has no --lang. A --lang without its value gives "".
std::optional<std::string> TakeLanguageOption(std::vector<std::string>& args);

struct TLanguageChoice {
  // The usage error of a --lang the program cannot speak (exit 2), in the
  // language chosen without it; empty when none.
  std::string error;
  // A setting that names no language the program has: said, then ignored.
  std::string warning;
};

// Chooses the process's language (SetLanguage) from the three
// sources, in that order of precedence; the codes are compared in lower case.
TLanguageChoice ApplyLanguage(const std::optional<std::string>& option, const std::string& setting,
                              const std::string& system);

}  // namespace platform
