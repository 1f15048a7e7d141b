// The value texts both front ends show.

#include "app/text/value_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>

// Each case pairs a formatter's output with its expected text. VersionText takes the high byte as
// the first number and the low byte as the second: 0x0A05 gives 10 and 5, so "10.5". Displacement
// keeps three decimals and the sign even when it rounds to zero, and -40.25 is expected as
// "-40.2".
TEST(CellText, FormatsEveryValueKind) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {DisplacementText(12.5), "12.500"},
      {DisplacementText(-0.0004), "-0.000"},
      {DisplacementText(1234567.8916), "1234567.892"},  // no thousands separator
      {TemperatureText(21), "21.0"},
      {TemperatureText(-40.25), "-40.2"},
      {VersionText(0x0102), "1.2"},
      {VersionText(0x0A05), "10.5"},
      {VersionText(0xFFFF), "255.255"},
      {SerialNumberText(-2), "-2"},
      {SerialNumberText(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {AddressText(0), "0"},
      {AddressText(255), "255"},
      {PortNameOf(1), "COM1"},
      {PortNameOf(255), "COM255"},
      {IsoTimeText({2026, 1, 2, 3, 4, 5, 6}), "2026-01-02T03:04:05.006"},
      {IsoTimeText({2026, 12, 31, 23, 59, 59, 999}), "2026-12-31T23:59:59.999"},
      {DateTimeText({2026, 1, 2, 3, 4, 5, 6}), "2026-01-02 03:04:05"},
  };
  // EXPECT_EQ rather than ASSERT, so every mismatching case is reported, not just the first.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CellText, IgnoresTheGlobalLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // A global locale with a comma as its decimal point; the formatters must still write a dot.
  std::locale::global(std::locale(std::locale::classic(), new Comma));
  EXPECT_EQ(DisplacementText(12.5), "12.500");
  EXPECT_EQ(TemperatureText(21), "21.0");
  // Puts the classic locale back so later tests see it; failed EXPECTs above do not return, so
  // this line still runs.
  std::locale::global(std::locale::classic());
}
