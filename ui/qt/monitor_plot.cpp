#include "ui/qt/monitor_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/monitor_data.h"
#include "app/value_text.h"

namespace {

constexpr int kLeft = 64;  // room for the value labels
constexpr int kRight = 8;
constexpr int kGap = 8;

struct TTrace {
  TQuantity quantity;
  TRow row;
  QColor colour;
};

const TTrace kTraces[] = {{TQuantity::kL, kRowL, QColor(0, 90, 200)},
                          {TQuantity::kT, kRowT, QColor(200, 60, 0)}};

QString ValueLabel(TRow row, double v) {
  return QString::fromStdString(row == kRowL ? DisplacementText(v) : TemperatureText(v));
}

}  // namespace

TMonitorPlot::TMonitorPlot(const TMonitorData& data, QWidget* parent)
    : QWidget(parent), data_(data) {
  setObjectName("Plot");
  setMinimumSize(320, 200);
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
  points_drawn_ = 0;
  const auto& samples = data_.Samples();
  const double newest = samples.empty() ? 0 : samples.back().seconds;
  const double from = newest - span_;
  const int fm_ascent = painter.fontMetrics().ascent();
  const int bottom = fm_ascent + 2 * kGap;  // the span's label
  const int height = (this->height() - 2 * kGap - bottom) / 2;

  for (int i = 0; i < 2; ++i) {
    const TTrace& trace = kTraces[i];
    const QRect area(kLeft, kGap + i * (height + kGap), width() - kLeft - kRight, height);
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(area);
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, area.top(), kLeft - 8, fm_ascent + 4), Qt::AlignLeft,
                     QString::fromUtf8(RowCaption(trace.row)));
    const auto stats = data_.Stats(trace.quantity, span_);
    if (!stats) continue;
    // A flat trace gets a band around it, so it shows in the middle.
    double low = stats->min, high = stats->max;
    if (high - low < 1e-9) {
      const double pad = std::max(std::abs(low) * 1e-3, 1e-3);
      low -= pad;
      high += pad;
    }
    painter.drawText(QRect(0, area.top() + fm_ascent + 4, kLeft - 4, fm_ascent + 4), Qt::AlignRight,
                     ValueLabel(trace.row, high));
    painter.drawText(QRect(0, area.bottom() - fm_ascent - 4, kLeft - 4, fm_ascent + 4),
                     Qt::AlignRight, ValueLabel(trace.row, low));

    QPainterPath path;
    bool first = true;
    for (const TWatchSample& s : samples) {
      if (s.seconds < from) continue;
      const double x = area.left() + (s.seconds - from) / span_ * area.width();
      const double y =
          area.bottom() - (ValueOf(s, trace.quantity) - low) / (high - low) * (area.height() - 1);
      if (first) {
        path.moveTo(x, y);
        first = false;
      } else {
        path.lineTo(x, y);
      }
      ++points_drawn_;
    }
    painter.setPen(QPen(trace.colour, 1.5));
    painter.drawPath(path);
  }
  painter.setPen(Qt::darkGray);
  painter.drawText(
      QRect(kLeft, this->height() - bottom + kGap / 2, width() - kLeft - kRight, fm_ascent + 4),
      Qt::AlignRight, QString::fromUtf8("%1 с").arg(span_, 0, 'f', 0));
}
