#pragma once
// The monitor's plot as both toolkits draw it: displacement above,
// temperature below, each against time over the span shown and scaled to what
// it shows there (AxisRange). In pixels of the plot's own area; nothing fails.

#include <string>
#include <vector>

#include "app/text/value_text.h"
#include "app/window/monitor_data.h"

struct TPlotRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct TPlotPoint {
  double x = 0, y = 0;
};

struct TPlotTrace {
  TQuantity quantity;
  TRow row;               // whose caption names the trace
  TPlotRect area;         // the frame the trace is drawn in
  bool empty = true;      // no readings in the span: a frame and caption only
  std::string high, low;  // the axis' labels, at its top and bottom
  std::vector<TPlotPoint> points;
};

// Room on the left for the labels, and the gaps around the frames.
inline constexpr int kPlotLeft = 64;
inline constexpr int kPlotRight = 8;
inline constexpr int kPlotGap = 8;

// The two traces in a plot of width x height whose text is text_height high;
// the span's label ("60 с") goes in a strip below them.
std::vector<TPlotTrace> LayOutPlot(const TMonitorData& data, double span, int width, int height,
                                   int text_height);
std::string SpanLabel(double span);
