/*
 * Formats grid values with fmt, whose default formatting ignores the locale.
 */
#include "cli/value_text.h"

#include <fmt/format.h>

std::string LText(double l) {
  return fmt::format("{:.3f}", l);
}
std::string TText(double t) {
  return fmt::format("{:.1f}", t);
}
std::string VersionText(uint16_t version) {
  // For example, 0x0203 gives "2.3".
  return fmt::format("{}.{}", version >> 8, version & 0xFF);
}
