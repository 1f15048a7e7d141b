// The monitor's behaviour over a recording view: readings handed over to the
// window's thread, statistics, pause, a port that cannot be opened, the save name.

#include "app/window/monitor_readings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "sim/sensor_sim.h"

namespace {

// Takes the wake-ups on the test's thread, as a window's message loop would.
class RecordingMonitorView : public TMonitorView {
 public:
  int interval = 20, span = 60;
  std::string pause_caption, status, save_proposed, save_answer;
  std::string stats[2][kStatColumnCount];
  int repaints = 0;

  int Interval() const override { return interval; }
  int Span() const override { return span; }
  void SetPauseCaption(const std::string& caption) override { pause_caption = caption; }
  void SetStat(int row, int column, const std::string& text) override { stats[row][column] = text; }
  void SetStatus(const std::string& text) override { status = text; }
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

std::unique_ptr<TModbus> Link(const std::string& port_map_all) {
  auto link = MakeLink("/nonexistent/krt-n56-setup.ini", port_map_all);
  link->SetPortName("COM1");
  return link;
}

TEST(MonitorReadings, ReadsPausesAndShowsStatistics) {
  sim::SensorSim sensor;
  sensor.StartInProcess();
  auto link = Link("in-process");
  link->SetTransportOpener(sensor.Opener());
  RecordingMonitorView view;
  TMonitorReadings readings(view, std::move(link));
  readings.Start();
  EXPECT_EQ(view.pause_caption, "Пауза");
  ASSERT_TRUE(view.Until(readings, [&] { return readings.Data().Samples().size() >= 3; }));
  EXPECT_EQ(view.stats[0][0], "12.500");  // L now
  EXPECT_EQ(view.stats[0][4], "0.000");   // its peak-to-peak
  EXPECT_EQ(view.stats[1][0], "21.0");    // T now
  EXPECT_GT(view.repaints, 0);

  readings.PauseButtonClick();
  EXPECT_FALSE(readings.Reading());
  EXPECT_EQ(view.pause_caption, "Продолжить");
  readings.ClearButtonClick();
  EXPECT_TRUE(readings.Data().Samples().empty());
  EXPECT_EQ(view.stats[0][0], "");

  // The save dialog proposes a name with the date and time; cancelled, nothing is written.
  readings.SaveButtonClick();
  const std::string name = std::filesystem::path(view.save_proposed).filename().string();
  EXPECT_TRUE(name.starts_with("krt-n56-monitor-20")) << view.save_proposed;
  EXPECT_TRUE(view.save_proposed.ends_with(".csv"));
  view.save_answer = (std::filesystem::temp_directory_path() / "krt-monitor-readings.csv").string();
  readings.SaveButtonClick();
  EXPECT_TRUE(std::filesystem::exists(view.save_answer));
  std::filesystem::remove(view.save_answer);
}

TEST(MonitorReadings, APortThatCannotBeOpenedEndsTheReadingsWithTheAdvice) {
  RecordingMonitorView view;
  TMonitorReadings readings(view, Link("/nonexistent/tty"));
  readings.Start();
  ASSERT_TRUE(view.Until(readings, [&] { return !readings.Reading(); }));
  // The advice paragraph itself differs by OS (failure_advice_test has it).
  EXPECT_NE(view.status.find("\n\nПорт COM1 (/nonexistent/tty), адрес 1. "), std::string::npos)
      << view.status;
  EXPECT_EQ(view.pause_caption, "Продолжить");
}

}  // namespace
