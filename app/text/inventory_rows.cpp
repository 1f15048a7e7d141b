/*
 * Turns inventory rows into texts. InventoryRowFields builds the seven shown fields, and
 * InventoryRowTsv joins them with tabs. InventoryRowJson builds its own object from the row
 * through JsonString, which checks UTF-8 sequence by sequence with Utf8Length and escapes quotes,
 * backslashes and control bytes.
 */
#include "app/text/inventory_rows.h"

#include <fmt/format.h>

#include <cmath>

#include "app/text/value_text.h"

namespace {

// A tab or line break inside a field would split a TSV row or line, so each becomes a space.
std::string TsvField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// JSON has no NaN or infinity, so such a value becomes null instead of its text.
std::string JsonNumber(double value, const std::string& text) {
  return std::isfinite(value) ? text : "null";
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t n = 0;
  uint32_t code = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    n = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4;
    code = lead & 0x07;
  } else {
    // A continuation byte (0x80 to 0xBF), or 0xF8 and above, cannot begin a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is not one.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no text.
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // For example C0 80 decodes to 0, below 0x80, and ED A0 80 to the surrogate 0xD800; both are
  // refused.
  if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return n;
}

}  // namespace

const char* InventoryResultName(TInventoryResult result) {
  switch (result) {
    case TInventoryResult::kFound:
      return "found";
    case TInventoryResult::kCollision:
      return "collision";
    case TInventoryResult::kSensorFailed:
      return "sensor_failed";
    case TInventoryResult::kLineFailed:
      return "line_failed";
    case TInventoryResult::kStopped:
      return "stopped";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

TInventoryResult InventoryResultNamed(std::string_view name) {
  // kSensorFailed is left out of the list because it is also the answer for any other name.
  for (TInventoryResult result : {TInventoryResult::kFound, TInventoryResult::kCollision,
                                  TInventoryResult::kLineFailed, TInventoryResult::kStopped})
    if (name == InventoryResultName(result)) return result;
  return TInventoryResult::kSensorFailed;
}

std::string InventoryResultText(const TInventoryRow& row) {
  return row.result == TInventoryResult::kFound ? "найден" : row.message;
}

std::array<std::string, kInventoryFieldCount> InventoryRowFields(const TInventoryRow& row) {
  const bool sensor = row.result == TInventoryResult::kFound;
  // An address of 0, and every value of a result other than kFound, show as "-".
  const std::string none = "-";
  return {TsvField(row.line),
          row.address != 0 ? AddressText(row.address) : none,
          sensor ? SerialNumberText(row.serial_number) : none,
          sensor ? VersionText(row.version) : none,
          sensor ? DisplacementText(row.l) : none,
          sensor ? TemperatureText(row.t) : none,
          TsvField(InventoryResultText(row))};
}

std::string InventoryRowTsv(const TInventoryRow& row) {
  const auto fields = InventoryRowFields(row);
  std::string tsv = fields[0];
  for (int i = 1; i < kInventoryFieldCount; ++i) tsv += '\t' + fields[i];
  return tsv;
}

std::string InventoryRowJson(const TInventoryRow& row) {
  std::string json = "{\"line\":" + JsonString(row.line);
  // Address and values are left out, not written as null, where the row has none; the version
  // stays a quoted string, 0x0102 giving "1.2".
  if (row.address != 0) json += ",\"address\":" + AddressText(row.address);
  if (row.result == TInventoryResult::kFound) {
    json += ",\"serial_number\":" + SerialNumberText(row.serial_number);
    json += ",\"version\":" + JsonString(VersionText(row.version));
    json += ",\"l\":" + JsonNumber(row.l, DisplacementText(row.l));
    json += ",\"t\":" + JsonNumber(row.t, TemperatureText(row.t));
  }
  json += ",\"result\":" + JsonString(InventoryResultName(row.result));
  if (row.result != TInventoryResult::kFound) json += ",\"message\":" + JsonString(row.message);
  return json + "}";
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      // Each bad byte gives one U+FFFD and the scan moves on by one byte, so valid text after it
      // is kept.
      json += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      json.append(text.substr(i, n));
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      json += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      json += c;
    }
    i += n;
  }
  return json + "\"";
}
