#pragma once
// The monitor's plot: displacement above, temperature below, each against
// time over the visible span and scaled to what it shows there.

#include <QWidget>

class TMonitorData;

class TMonitorPlot : public QWidget {
  Q_OBJECT

 public:
  TMonitorPlot(const TMonitorData& data, QWidget* parent);

  // Seconds shown, up to the newest reading.
  void SetSpan(double seconds);
  double Span() const { return span_; }
  // Points drawn at the last paint, both plots together.
  int PointsDrawn() const { return points_drawn_; }

  QSize sizeHint() const override { return {560, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TMonitorData& data_;
  double span_ = 60;
  int points_drawn_ = 0;
};
