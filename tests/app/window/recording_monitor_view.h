#pragma once
// A view of the monitor for tests: keeps what it is shown and takes the
// wake-ups on the test's thread, as a window's message loop would.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "app/window/monitor_readings.h"

class RecordingMonitorView : public TMonitorView {
 public:
  int interval = 20, span = 60;
  std::string pause_caption, status, health, save_proposed, save_answer;
  std::string stats[2][kStatColumnCount];
  int repaints = 0;

  int Interval() const override { return interval; }
  int Span() const override { return span; }
  void SetPauseCaption(const std::string& caption) override { pause_caption = caption; }
  void SetStat(int row, int column, const std::string& text) override { stats[row][column] = text; }
  void SetStatus(const std::string& text) override { status = text; }
  void SetLinkHealth(const std::string& text) override { health = text; }
  void RepaintPlot() override { ++repaints; }
  void Wake() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  std::string AskSavePath(const std::string& proposed) override {
    save_proposed = proposed;
    return save_answer;
  }

  // Runs OnWake for every wake-up until done() holds; false after a generous guard.
  bool Until(TMonitorReadings& readings, const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_until(lock, guard, [&] { return woken_; })) return false;
      woken_ = false;
      lock.unlock();
      readings.OnWake();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};
