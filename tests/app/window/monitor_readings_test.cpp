// The monitor's behaviour over a recording view: readings handed over to the
// window's thread, statistics, pause, a port that cannot be opened, the save name.

#include "app/window/monitor_readings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "recording_monitor_view.h"
#include "sim/sensor_sim.h"

namespace {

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
