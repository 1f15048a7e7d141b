#pragma once
// "Монитор"'s behaviour, once for every toolkit: displacement and temperature
// read again and again on a link of its own, kept (TMonitorData), their
// statistics over the span shown, pause, clear and the CSV file.
//
// The readings run on a thread of their own, so that a sensor that does not
// answer never freezes the window; the thread hands its readings over under a
// lock and wakes the window (TMonitorView::Wake), whose thread takes them
// (OnWake). Stopping cuts the link's wait short and joins the thread: the
// port is closed when Stop returns. A failure of a reading shows in the status
// line and the readings go on; a port that cannot be opened ends them, with
// the main window's text and advice.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/window/monitor_data.h"
#include "app/window/monitor_view.h"

class TModbus;
struct TAddressStats;

// The monitor's line for the link: "Связь: ответов 100% из 40, таймаутов 0,
// искажённых 0, ответ 3.1/3.4 мс (медиана/99%)"; no turnaround before a reply.
std::string LinkHealthText(const TAddressStats& stats);

class TMonitorReadings {
 public:
  // link: port name and address set, port closed. Call Start once the view is up.
  TMonitorReadings(TMonitorView& view, std::unique_ptr<TModbus> link);
  // Stops the readings; the port is closed when it returns.
  ~TMonitorReadings();
  TMonitorReadings(const TMonitorReadings&) = delete;
  TMonitorReadings& operator=(const TMonitorReadings&) = delete;

  void Start();
  void Stop();
  bool Reading() const { return reader_.joinable(); }
  // On the window's thread: takes what the reading thread handed over.
  void OnWake();

  void PauseButtonClick();
  void ClearButtonClick();
  void SaveButtonClick();
  // A new interval takes effect with a new run of readings.
  void IntervalChange();
  void SpanChange();

  const TMonitorData& Data() const { return data_; }
  // The readings kept, as CSV; false with the reason in the status line.
  bool SaveCsv(const std::string& path);

 private:
  void ShowStats();

  TMonitorView& view_;
  std::unique_ptr<TModbus> link_;
  TMonitorData data_;
  const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::thread reader_;

  // Handed over by the reading thread.
  std::mutex mutex_;
  std::vector<TWatchSample> pending_;
  std::string health_;  // LinkHealthText after the last reading
  std::string ended_;   // why the readings ended by themselves; empty while they run
};
