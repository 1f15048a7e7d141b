#pragma once
// What the monitor's behaviour (monitor_readings.h) needs of a toolkit's
// "Монитор" window: its two spin edits, the pause button's caption, the
// statistics grid, the line's health, the status line, the plot, a wake-up from another thread
// and the save dialog. None of these calls may raise.

#include <string>

#include "app/text/tr.h"

class TMonitorView {
 public:
  virtual ~TMonitorView() = default;

  // The interval between readings (ms) and the span shown (s).
  virtual int Interval() const = 0;
  virtual int Span() const = 0;

  virtual void SetPauseCaption(const std::string& caption) = 0;
  // Row 0 displacement, row 1 temperature; columns as kStatColumns.
  virtual void SetStat(int row, int column, const std::string& text) = 0;
  // One line under the statistics: how the link fares (LinkHealthText).
  virtual void SetLinkHealth(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void RepaintPlot() = 0;

  // From the reading thread: have the window's thread call
  // TMonitorReadings::OnWake soon. Safe from any thread; a wake-up that comes
  // once the window is gone is dropped.
  virtual void Wake() = 0;

  // The save dialog with the path proposed (its folder and name); the path chosen, empty when
  // cancelled.
  virtual std::string AskSavePath(const std::string& proposed) = 0;
};

// The captions of the statistics grid's columns.
inline constexpr const char* kStatColumns[] = {N_("Текущее"), N_("Мин"), N_("Макс"), N_("Среднее"),
                                               N_("Размах")};
inline constexpr int kStatColumnCount = 5;

// The monitor's controls: the spin edits' ranges and first values, the captions
// (looked up where shown).
inline constexpr const char* kMonitorCaption = N_("Монитор");
inline constexpr int kIntervalLow = 20, kIntervalHigh = 10000, kIntervalFirst = 200;
inline constexpr int kSpanLow = 5, kSpanHigh = 3600, kSpanFirst = 60;
inline constexpr const char* kIntervalLabel = N_("Интервал, мс");
inline constexpr const char* kSpanLabel = N_("Окно, с");
inline constexpr const char* kPauseCaption = N_("Пауза");
inline constexpr const char* kContinueCaption = N_("Продолжить");
inline constexpr const char* kClearCaption = N_("Очистить");
inline constexpr const char* kSaveCaption = N_("Сохранить CSV");
