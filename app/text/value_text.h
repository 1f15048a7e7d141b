#pragma once
// The rows of values both front ends show, their captions, the texts of the
// values and the port name; numbers always with a full stop as decimal
// separator, whatever the locale says.

#include <cstdint>
#include <string>

#include "platform/clock.h"

// The rows, in the order "Пуск" fills them.
enum TRow : int { kRowL, kRowT, kRowVer, kRowSN, kRowOldAddr, kRowNewAddr };
inline constexpr int kRows = kRowNewAddr + 1;

// "L, мм", "T, °C", "Ver", "SN", "Адрес старый", "Адрес новый".
const char* RowCaption(TRow row);

std::string DisplacementText(double mm);       // "%.3f"
std::string TemperatureText(double celsius);   // "%.1f"
std::string VersionText(uint16_t version);     // "high.low"
std::string SerialNumberText(int32_t serial);  // "%d"
std::string AddressText(uint8_t address);      // "%d"
std::string PortNameOf(int32_t port);          // "COM%d"

// Local times: "2026-12-17T09:05:03.042" for readings one after another,
// "2026-12-17 09:05:03" for records a spreadsheet reads as a date and time.
std::string IsoTimeText(const platform::LocalTime& time);
std::string DateTimeText(const platform::LocalTime& time);
