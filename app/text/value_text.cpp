/*
 * Formats the shown values, row captions, port names and local times; each function is one fmt
 * format string over its arguments.
 */
#include "app/text/value_text.h"

#include <fmt/format.h>

#include "platform/catalogue.h"

// fmt never consults the locale unless asked to, unlike printf and QString::arg.

const char* RowCaption(TRow row) {
  // Russian, as the journal's file heads its columns; translated where shown.
  static const char* const kCaptions[kRows] = {N_("L, мм"), N_("T, °C"),        N_("Ver"),
                                               N_("SN"),    N_("Адрес старый"), N_("Адрес новый")};
  // Indexed by the TRow value, whose order matches the captions'.
  return kCaptions[row];
}

std::string DisplacementText(double mm) {
  return fmt::format("{:.3f}", mm);
}

std::string TemperatureText(double celsius) {
  return fmt::format("{:.1f}", celsius);
}

std::string VersionText(uint16_t version) {
  // High byte, then low: 0x0102 gives "1.2".
  return fmt::format("{}.{}", version >> 8, version & 0xFF);
}

std::string SerialNumberText(int32_t serial) {
  return fmt::format("{}", serial);
}

std::string AddressText(uint8_t address) {
  return fmt::format("{}", address);
}

std::string PortNameOf(int32_t port) {
  return fmt::format("COM{}", port);
}

std::string IsoTimeText(const platform::LocalTime& t) {
  // Every field is zero-padded to its width: month 3, day 7 and millisecond 42 give "-03-07" and
  // ".042".
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", t.year, t.month, t.day, t.hour,
                     t.minute, t.second, t.millisecond);
}

std::string DateTimeText(const platform::LocalTime& t) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour,
                     t.minute, t.second);
}
