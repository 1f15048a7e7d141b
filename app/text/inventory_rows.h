#pragma once
// The rows of an inventory of many lines and their texts: a tab-separated
// line for people and scripts, one JSON object a line (English names, numbers
// as numbers) for programs. No link, no files; never fails.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class TInventoryResult {
  kFound,         // a sensor, with its values
  kCollision,     // several sensors at one address
  kSensorFailed,  // something answered at the address, but not as a sensor does
  kLineFailed,    // the line itself: refused, lost, not a serial port
  kStopped,       // the line was not scanned to its end (Ctrl+C): what is listed is not all
};

struct TInventoryRow {
  std::string line;     // as given
  uint8_t address = 0;  // 0 in a line's own row (kLineFailed, kStopped)
  int32_t serial_number = 0;
  uint16_t version = 0;
  double l = 0;
  double t = 0;
  TInventoryResult result = TInventoryResult::kFound;
  std::string message;  // why, for every result but kFound
};

// What one line came to, for the summary.
struct TInventoryLine {
  std::string line;
  int sensors = 0;
  int collisions = 0;
  std::string failure;  // the line's failure; empty when it was scanned
  bool stopped = false;
  double seconds = 0;  // from its start to its end
};

// "found", "collision", "sensor_failed", "line_failed", "stopped".
const char* InventoryResultName(TInventoryResult result);
// The result of such a name; kSensorFailed for a name that is none of them.
TInventoryResult InventoryResultNamed(std::string_view name);
// The last column of a row as shown: "найден", or why not, in the run's language.
std::string InventoryResultText(const TInventoryRow& row);
// A row's fields as the window's grid shows them: line, address, SN, Ver, L,
// T, result; "-" for what a row has not. Tabs and line breaks inside a field
// become spaces.
inline constexpr int kInventoryFieldCount = 7;
std::array<std::string, kInventoryFieldCount> InventoryRowFields(const TInventoryRow& row);
// The fields of InventoryRowFields, tab-separated.
std::string InventoryRowTsv(const TInventoryRow& row);
// {"line":…,"address":…,"serial_number":…,"version":"1.2","l":…,"t":…,"result":…}
// for a sensor; a failure has "message" instead of the values. A value that
// is no finite number is null.
std::string InventoryRowJson(const TInventoryRow& row);
// text as a JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
