#pragma once
// "Монитор" as a native Win32 window over the monitor's behaviour
// (app/window/monitor_readings.h): the interval and span, pause, clear, save,
// the plot, the statistics and a status line. Modal: its owner, the main
// window, takes no input while it is open. The readings start when it opens;
// closing it (its close button, Alt+F4) stops them, the port is closed, and
// the owner is enabled again.

#include <functional>
#include <memory>
#include <string>

#include "app/window/monitor_readings.h"
#include "app/window/monitor_view.h"
#include "ui/win32/monitor_plot.h"
#include "ui/win32/spin_edit.h"
#include "ui/win32/string_grid.h"
#include "ui/win32/tool_window.h"
#include "ui/win32/win.h"

class TModbus;

class TMonitor : public TToolWindow, public TMonitorView {
  // First: the plot below draws its data.
  TMonitorReadings readings_;

 public:
  // link: port name and address set, port closed. Shows the window over owner
  // and starts the readings; a failure to make the window is raised.
  TMonitor(std::unique_ptr<TModbus> link, HWND owner);
  // Closes the window if it is still open.
  ~TMonitor() override;
  TMonitor(const TMonitor&) = delete;
  TMonitor& operator=(const TMonitor&) = delete;

  // The window's messages (ObjectWindowProc).
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);

  bool Reading() const { return readings_.Reading(); }
  const TMonitorData& Data() const { return readings_.Data(); }
  TMonitorReadings& Readings() { return readings_; }
  static const wchar_t* ClassName();

  // The save dialog; GetSaveFileNameW unless a test puts its own in (it gets
  // the name proposed and returns the path chosen, empty when cancelled).
  std::function<std::string(const std::string&)> save_dialog;

  // Components.
  HWND IntervalLabel = nullptr;
  TSpinEdit IntervalSpinEdit{kIntervalLow, kIntervalHigh};
  HWND SpanLabel = nullptr;
  TSpinEdit SpanSpinEdit{kSpanLow, kSpanHigh};
  HWND PauseButton = nullptr;
  HWND ClearButton = nullptr;
  HWND SaveButton = nullptr;
  TMonitorPlot Plot;
  TStringGrid StatsGrid{kStatColumnCount + 1, 3};
  HWND LinkLabel = nullptr;
  HWND StatusLabel = nullptr;

  // TMonitorView: the thread's wake-up and what it shows, then the controls
  void Wake() override;
  void RepaintPlot() override;
  void SetStatus(const std::string& text) override;
  void SetLinkHealth(const std::string& text) override;
  void SetStat(int row, int column, const std::string& text) override;
  void SetPauseCaption(const std::string& caption) override;
  std::string AskSavePath(const std::string& proposed) override;
  int Interval() const override;
  int Span() const override;

 private:
  // TToolWindow
  void CreateComponents() override;
  void Layout() override;
  void FontsSet(HFONT font, int dpi) override;
  void Stop() override;  // the readings

  void OnCommand(int id, int code);

  int interval_ = kIntervalFirst;  // as the readings run
  int span_ = kSpanFirst;
};
