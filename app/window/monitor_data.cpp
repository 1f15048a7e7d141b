/*
 * Keeps the monitor's successful readings in time order, trimmed to the hour behind the newest,
 * and derives from them the statistics, the plot's axis range, the value text, the CSV records and
 * the file name.
 */
#include "app/window/monitor_data.h"

#include <algorithm>
#include <cstdio>

#include "app/store/csv.h"
#include "app/text/value_text.h"

double ValueOf(const TWatchSample& sample, TQuantity quantity) {
  return quantity == TQuantity::kL ? sample.l : sample.t;
}

TAxisRange AxisRange(TQuantity quantity, double min, double max) {
  // Example: L readings from 1.234 to 1.236 differ by 0.002, under 0.01, so the axis becomes 1.230
  // to 1.240 about the middle 1.235; T readings all at 20 give 19.5 to 20.5.
  const double least = quantity == TQuantity::kL ? 0.01 : 1.0;
  if (max - min >= least) return {min, max};
  const double middle = (min + max) / 2;
  return {middle - least / 2, middle + least / 2};
}

std::string QuantityText(TQuantity quantity, double value) {
  return quantity == TQuantity::kL ? DisplacementText(value) : TemperatureText(value);
}

std::string MonitorCsvName(const platform::LocalTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "krt-n56-monitor-%04d-%02d-%02d_%02d-%02d-%02d.csv", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return name;
}

void TMonitorData::Add(const TWatchSample& sample) {
  if (!sample.ok) return;
  samples_.push_back(sample);
  while (samples_.front().seconds < sample.seconds - kKeepSeconds) samples_.pop_front();
}

std::optional<TStats> TMonitorData::Stats(TQuantity quantity, double span) const {
  if (samples_.empty()) return std::nullopt;
  const double from = samples_.back().seconds - span;
  TStats s;
  s.current = ValueOf(samples_.back(), quantity);
  s.min = s.max = s.current;
  double sum = 0;
  // Walks back from the newest and stops at the first reading older than the span; with a span of
  // zero or more the newest counts, so the mean never divides by zero.
  for (auto it = samples_.rbegin(); it != samples_.rend() && it->seconds >= from; ++it) {
    const double v = ValueOf(*it, quantity);
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
    sum += v;
    ++s.count;
  }
  s.mean = sum / static_cast<double>(s.count);
  s.peak_to_peak = s.max - s.min;
  return s;
}

std::vector<std::string> TMonitorData::CsvHeader() {
  return {"Время", RowCaption(kRowL), RowCaption(kRowT)};
}

std::string TMonitorData::CsvRecords() const {
  std::string records;
  for (const TWatchSample& s : samples_)
    records += CsvRecord({IsoTimeText(s.time), DisplacementText(s.l), TemperatureText(s.t)});
  return records;
}
