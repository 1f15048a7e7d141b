#pragma once
// The texts the user reads, in the language chosen for the process. The code
// writes every such text in Russian, the source language, and passes it through
// Tr; a catalogue compiled into the program (po/<language>.po) maps it to
// another language. A text the chosen catalogue lacks or leaves untranslated
// shows in Russian: nothing fails for want of a translation.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The source language: the code's own texts, no catalogue.
inline constexpr std::string_view kSourceLanguage = "ru";

// The source language first, then every language with a catalogue.
std::vector<std::string> KnownLanguages();
bool LanguageKnown(std::string_view code);

// Chooses the language of Tr for the whole process; false, and no change, for
// a language without a catalogue. Called once at start, before other threads.
bool SetLanguage(std::string_view code);
// The language chosen; the source language until SetLanguage.
const std::string& Language();

// source in the chosen language. The result lives as long as the program when
// source does.
const char* Tr(const char* source);
// The same for a text made at run time (a message kept in Russian until shown).
std::string Tr(const std::string& source);

// Every pair (source, translation) of a language's catalogue; empty for the
// source language and for a language without one. For the catalogues' checks.
std::vector<std::pair<std::string_view, std::string_view>> CatalogueEntries(std::string_view code);

}  // namespace platform

// Marks a text for the catalogues where it is written but translated later,
// where it is shown (a table of captions): N_("…") is the text itself.
#define N_(text) text
