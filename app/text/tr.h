#pragma once
// The faces' texts in the language of the run (app/text/language.h): Tr for a
// text as it is, TrFormat for a text with fmt's {} fields. Both mark the text
// for the catalogues (scripts/extract-texts.sh).

#include <fmt/format.h>

#include <string>
#include <utility>

#include "platform/catalogue.h"

using platform::Tr;

// The translation of source with args in its fields. A translation whose
// fields do not match the source's (a catalogue's fault the catalogues' check
// catches) falls back to the source rather than fail the run.
template <typename... Args>
std::string TrFormat(const char* source, Args&&... args) {
  const char* text = Tr(source);
  if (text != source) {
    try {
      return fmt::format(fmt::runtime(text), args...);
    } catch (const fmt::format_error&) {
    }
  }
  return fmt::format(fmt::runtime(source), std::forward<Args>(args)...);
}
