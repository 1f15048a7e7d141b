/*
 * Turns the kept readings into two stacked traces, each scaled to its own statistics over the span
 * and placed in pixels of its frame, ready for either toolkit to draw.
 */
#include "app/window/monitor_plot.h"

#include <algorithm>

#include "app/text/tr.h"

std::vector<TPlotTrace> LayOutPlot(const TMonitorData& data, double span, int width, int height,
                                   int text_height) {
  const auto& samples = data.Samples();
  const double newest = samples.empty() ? 0 : samples.back().seconds;
  const double from = newest - span;
  const int bottom = text_height + 2 * kPlotGap;  // the span's label
  // Example: height 300 with text 16 high leaves a 32-pixel strip below, so each frame is (300 -
  // 16 - 32) / 2 = 126 high, the second starting at 8 + 134 = 142; never under one pixel.
  const int each = std::max((height - 2 * kPlotGap - bottom) / 2, 1);
  std::vector<TPlotTrace> traces;
  const std::pair<TQuantity, TRow> kinds[] = {{TQuantity::kL, kRowL}, {TQuantity::kT, kRowT}};
  for (int i = 0; i < 2; ++i) {
    TPlotTrace trace{kinds[i].first, kinds[i].second, {}, true, {}, {}, {}};
    trace.area = {kPlotLeft, kPlotGap + i * (each + kPlotGap),
                  std::max(width - kPlotLeft - kPlotRight, 1), each};
    const auto stats = data.Stats(trace.quantity, span);
    if (stats) {
      trace.empty = false;
      const auto [low, high] = AxisRange(trace.quantity, stats->min, stats->max);
      trace.high = QuantityText(trace.quantity, high);
      trace.low = QuantityText(trace.quantity, low);
      const TPlotRect& a = trace.area;
      for (const TWatchSample& s : samples) {
        if (s.seconds < from) continue;
        trace.points.push_back(
            {a.left + (s.seconds - from) / span * a.width,
             a.top + a.height - 1 -
                 (ValueOf(s, trace.quantity) - low) / (high - low) * (a.height - 1)});
      }
    }
    traces.push_back(std::move(trace));
  }
  return traces;
}

std::string SpanLabel(double span) {
  return TrFormat("{:.0f} с", span);
}
