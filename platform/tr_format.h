#pragma once
// Texts with fmt's {} fields in the language of the run (platform/catalogue.h).
// TrFormat marks its text for the catalogues (scripts/extract-texts.sh).

#include <fmt/format.h>

#include <string>
#include <utility>

#include "platform/catalogue.h"

namespace platform {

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

// One text for two readers: as the code writes it (the log's words) or, when
// shown, translated. The text is marked with N_ where it is written.
template <typename... Args>
std::string FormatShown(bool shown, const char* source, Args&&... args) {
  if (shown) return TrFormat(source, std::forward<Args>(args)...);
  return fmt::format(fmt::runtime(source), std::forward<Args>(args)...);
}

}  // namespace platform
