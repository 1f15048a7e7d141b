// What the live monitor keeps and shows of its readings.

#include "app/window/monitor_data.h"

#include <gtest/gtest.h>

namespace {

// The clock's seconds field is the seconds modulo 60 with 250 ms added, so the CSV check below
// expects second 01 for kKeepSeconds + 1.
TWatchSample Sample(double seconds, double l, double t, bool ok = true) {
  TWatchSample s;
  s.time = {2026, 12, 17, 9, 0, static_cast<int>(seconds) % 60, 250};
  s.seconds = seconds;
  s.ok = ok;
  s.l = l;
  s.t = t;
  return s;
}

TEST(MonitorData, StatisticsOverTheSpan) {
  TMonitorData data;
  // With no samples there are no statistics to give.
  EXPECT_FALSE(data.Stats(TQuantity::kL, 10));
  data.Add(Sample(0, 100, 30));  // outside a 10 s span at the end
  data.Add(Sample(5, 2, 20));
  data.Add(Sample(6, 0, 0, false));  // a failed reading: not kept
  data.Add(Sample(10, 4, 22));
  data.Add(Sample(15, 3, 21));
  // Five readings were added, but the failed one is dropped, so four are kept.
  EXPECT_EQ(data.Samples().size(), 4u);

  // Each span ends at the newest sample, 15 s. A 10 s span keeps L 2, 4, 3, giving mean 3,
  // peak-to-peak 2 and count 3. A 100 s span adds 100, giving mean 109 / 4 = 27.25. A zero span
  // keeps only the newest sample.
  struct Case {
    TQuantity q;
    double span;
    TStats want;
  } cases[] = {
      {TQuantity::kL, 10, {3, 2, 4, 3, 2, 3}},
      {TQuantity::kT, 10, {21, 20, 22, 21, 2, 3}},
      {TQuantity::kL, 100, {3, 2, 100, 27.25, 98, 4}},
      {TQuantity::kL, 0, {3, 3, 3, 3, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    const auto s = data.Stats(c.q, c.span);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->current, c.want.current);
    EXPECT_EQ(s->min, c.want.min);
    EXPECT_EQ(s->max, c.want.max);
    // The mean comes from a division, so it is compared with a tolerance; the other fields are
    // compared exactly.
    EXPECT_DOUBLE_EQ(s->mean, c.want.mean);
    EXPECT_EQ(s->peak_to_peak, c.want.peak_to_peak);
    EXPECT_EQ(s->count, c.want.count);
  }
}

TEST(MonitorData, KeepsTheLastHourAndWritesCsv) {
  TMonitorData data;
  data.Add(Sample(0, 1, 2));
  // The first sample is dropped once the newest one is more than kKeepSeconds later.
  data.Add(Sample(TMonitorData::kKeepSeconds + 1, 12.5, 21));
  ASSERT_EQ(data.Samples().size(), 1u);
  // A record has the time to milliseconds, L with three decimals and T with one, and ends in CRLF.
  EXPECT_EQ(data.CsvRecords(), "2026-12-17T09:00:01.250,12.500,21.0\r\n");
  data.Clear();
  EXPECT_TRUE(data.Samples().empty());
  EXPECT_EQ(data.CsvRecords(), "");
}

}  // namespace

namespace {

// A flat or near-flat range is widened by half a step of the quantity's last shown digit on each
// side. A range wide enough to show distinct labels stays as it is.
TEST(MonitorData, AxisOfAFlatTraceHasDistinctLabels) {
  struct Case {
    TQuantity q;
    double min, max;
    std::string low, high;
  } cases[] = {
      {TQuantity::kT, 21, 21, "20.5", "21.5"},  // was "21.0" twice
      {TQuantity::kL, 12.5, 12.5, "12.495", "12.505"},
      {TQuantity::kL, 12.5, 12.5004, "12.495", "12.505"},
      {TQuantity::kL, 11.7, 13.3, "11.700", "13.300"},  // wide enough: as it is
  };
  for (const auto& c : cases) {
    const TAxisRange axis = AxisRange(c.q, c.min, c.max);
    EXPECT_EQ(QuantityText(c.q, axis.low), c.low);
    EXPECT_EQ(QuantityText(c.q, axis.high), c.high);
    // The axis always contains the data.
    EXPECT_LE(axis.low, c.min);
    EXPECT_GE(axis.high, c.max);
  }
}

TEST(MonitorData, SaveNameCarriesDateAndTime) {
  EXPECT_EQ(MonitorCsvName({2026, 12, 17, 9, 5, 3, 42}), "krt-n56-monitor-2026-12-17_09-05-03.csv");
}

}  // namespace
