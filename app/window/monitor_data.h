#pragma once
// What a live monitor keeps of its readings: the successful ones of the last
// hour, their statistics over a span, and their CSV form.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ops/watch.h"

enum class TQuantity { kL, kT };

struct TStats {
  double current = 0;  // the newest value
  double min = 0;
  double max = 0;
  double mean = 0;
  double peak_to_peak = 0;  // max - min
  size_t count = 0;
};

class TMonitorData {
 public:
  static constexpr double kKeepSeconds = 3600;

  // Failed readings are not kept; readings older than kKeepSeconds before the
  // newest are dropped.
  void Add(const TWatchSample& sample);
  void Clear() { samples_.clear(); }
  const std::deque<TWatchSample>& Samples() const { return samples_; }

  // Over the readings of the last span seconds, up to the newest; none without readings.
  std::optional<TStats> Stats(TQuantity quantity, double span) const;

  // "Время", "L, мм", "T, °C", and one record per reading kept.
  static std::vector<std::string> CsvHeader();
  std::string CsvRecords() const;

 private:
  std::deque<TWatchSample> samples_;
};

double ValueOf(const TWatchSample& sample, TQuantity quantity);

// The value axis of a plot showing min to max: that range, widened about its
// middle to at least ten steps of the value's text (0.01 mm, 1 °C), so that a
// flat trace lies in the middle and the axis' labels differ.
struct TAxisRange {
  double low = 0;
  double high = 0;
};
TAxisRange AxisRange(TQuantity quantity, double min, double max);
// The value's text as the grid shows it.
std::string QuantityText(TQuantity quantity, double value);

// The name a save of the readings proposes: "krt-n56-monitor-2026-12-17_09-05-03.csv".
std::string MonitorCsvName(const platform::LocalTime& time);
