#pragma once
// The monitor's plot as a GDI control: the traces of app/window/monitor_plot.h
// drawn into a bitmap of the control's size and put on the screen in one go,
// so that a plot redrawn many times a second never flickers.

#include <functional>

#include "ui/win32/win.h"

class TMonitorData;

class TMonitorPlot {
 public:
  // data: the readings drawn; span: the seconds shown, asked at each paint.
  TMonitorPlot(const TMonitorData& data, std::function<double()> span);
  ~TMonitorPlot();
  TMonitorPlot(const TMonitorPlot&) = delete;
  TMonitorPlot& operator=(const TMonitorPlot&) = delete;

  // Makes the control in parent; a failure is raised (RaiseLastLogError).
  void Create(HWND parent);
  HWND Handle() const { return hwnd_; }
  // Points drawn at the last paint, both traces together.
  int PointsDrawn() const { return points_drawn_; }
  // The font of the labels, not owned; the dpi scales the lines.
  void SetFont(HFONT font, int dpi);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, int width, int height);

  const TMonitorData& data_;
  const std::function<double()> span_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  int points_drawn_ = 0;
};
