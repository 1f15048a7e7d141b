/*
 * Paints the monitor's plot widget from TMonitorData it only references. Each paint asks
 * LayOutPlot for traces fitted to the widget's size and font ascent. It then draws each trace's
 * frame, caption, high and low scale labels and polyline, and finally the span label at the
 * bottom. SetSpan stores the seconds shown and schedules a repaint.
 */
#include "ui/qt/monitor_plot.h"

#include <QPainter>
#include <QPainterPath>

#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "app/window/monitor_data.h"
#include "app/window/monitor_plot.h"

namespace {

// Trace i is drawn in the colour at index i.
const QColor kColours[] = {QColor(0, 90, 200), QColor(200, 60, 0)};

}  // namespace

TMonitorPlot::TMonitorPlot(const TMonitorData& data, QWidget* parent)
    : QWidget(parent), data_(data) {
  setObjectName("Plot");
  setMinimumSize(320, 200);
  // With auto fill on, Qt clears the widget to the palette's white window colour before each
  // paint.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TMonitorPlot::SetSpan(double seconds) {
  span_ = seconds;
  update();
}

void TMonitorPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Reset so that PointsDrawn counts this paint alone; empty traces add nothing.
  points_drawn_ = 0;
  const int ascent = painter.fontMetrics().ascent();
  const auto traces = LayOutPlot(data_, span_, width(), height(), ascent);
  for (size_t i = 0; i < traces.size(); ++i) {
    const TPlotTrace& trace = traces[i];
    const QRect area(trace.area.left, trace.area.top, trace.area.width, trace.area.height);
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(area);
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, area.top(), kPlotLeft - 8, ascent + 4), Qt::AlignLeft,
                     QString::fromUtf8(Tr(RowCaption(trace.row))));
    // An empty trace keeps its frame and caption but gets no scale labels and no line.
    if (trace.empty) continue;
    painter.drawText(QRect(0, area.top() + ascent + 4, kPlotLeft - 4, ascent + 4), Qt::AlignRight,
                     QString::fromStdString(trace.high));
    painter.drawText(QRect(0, area.bottom() - ascent - 4, kPlotLeft - 4, ascent + 4),
                     Qt::AlignRight, QString::fromStdString(trace.low));
    QPainterPath path;
    for (size_t p = 0; p < trace.points.size(); ++p) {
      const QPointF point(trace.points[p].x, trace.points[p].y);
      // The first point starts the path and each later point joins it with a straight segment.
      if (p == 0)
        path.moveTo(point);
      else
        path.lineTo(point);
    }
    points_drawn_ += static_cast<int>(trace.points.size());
    painter.setPen(QPen(kColours[i], 1.5));
    painter.drawPath(path);
  }
  painter.setPen(Qt::darkGray);
  // The span label sits right-aligned between the plot margins, just above the bottom edge.
  painter.drawText(QRect(kPlotLeft, height() - ascent - kPlotGap - kPlotGap / 2,
                         width() - kPlotLeft - kPlotRight, ascent + 4),
                   Qt::AlignRight, QString::fromStdString(SpanLabel(span_)));
}
