#pragma once
// What a live monitor keeps of its readings: the successful ones of the last
// hour, their statistics over a span, and their CSV form.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/watch.h"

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
