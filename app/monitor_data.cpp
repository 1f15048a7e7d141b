/*
 * Keeps successful watch samples in arrival order, trimming the front to the last kKeepSeconds.
 * Statistics and CSV text are derived from that deque.
 */
#include "app/monitor_data.h"

#include <algorithm>

#include "app/csv.h"
#include "app/value_text.h"

double ValueOf(const TWatchSample& sample, TQuantity quantity) {
  return quantity == TQuantity::kL ? sample.l : sample.t;
}

void TMonitorData::Add(const TWatchSample& sample) {
  if (!sample.ok) return;
  // The samples are assumed to arrive in time order, so trimming only from the front is enough.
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
  // Walks back from the newest and stops at the first sample older than from: with samples at 0, 5
  // and 10 and span 5, from is 5, giving 10 and 5 and count 2.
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
