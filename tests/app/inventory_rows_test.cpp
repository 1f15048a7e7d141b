// The texts of an inventory's rows: what a script or a JSON parser gets
// whatever the line's name or the failure's text holds.

#include "app/text/inventory_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(InventoryRowsTest, JsonStringsStayJson) {
  struct Case {
    const char* what;
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"Cyrillic as it is", "Порт занят", "\"Порт занят\""},
      {"quotes and backslashes", R"(C:\a "b")", R"("C:\\a \"b\"")"},
      {"control characters", "a\tb\nc\x7f", R"("a\u0009b\u000ac\u007f")"},
      {"bytes that are no UTF-8", "a\xff\xc3", R"("a\ufffd\ufffd")"},
      {"an overlong form", "\xc0\xaf", R"("\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

TEST(InventoryRowsTest, RowsAsTabsAndAsJson) {
  TInventoryRow sensor;
  sensor.line = "tcp://gw:4001";
  sensor.address = 7;
  sensor.serial_number = -2;
  sensor.version = 0x0A05;
  sensor.l = 12.5;
  sensor.t = std::nan("");
  // The version 0x0A05 prints as "10.5", L with three decimals, and a NaN T as "nan". A row whose
  // result was never set reads as found.
  EXPECT_EQ(InventoryRowTsv(sensor), "tcp://gw:4001\t7\t-2\t10.5\t12.500\tnan\tнайден");
  EXPECT_EQ(InventoryRowJson(sensor),
            R"({"line":"tcp://gw:4001","address":7,"serial_number":-2,"version":"10.5",)"
            R"("l":12.500,"t":null,"result":"found"})");

  TInventoryRow refused;
  refused.line = "COM3";
  refused.result = TInventoryResult::kLineFailed;
  refused.message = "Порт занят\tдругой программой";
  // A failed line puts dashes in its five number columns, and the tab in its message becomes a
  // space so that the TSV keeps its column count.
  EXPECT_EQ(InventoryRowTsv(refused), "COM3\t-\t-\t-\t-\t-\tПорт занят другой программой");
  // JSON leaves out the unread numbers and escapes the message's tab instead of replacing it.
  EXPECT_EQ(
      InventoryRowJson(refused),
      R"({"line":"COM3","result":"line_failed","message":"Порт занят\u0009другой программой"})");
}

}  // namespace
