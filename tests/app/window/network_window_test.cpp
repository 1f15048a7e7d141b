// A network line is a port like any other for the window: reached through its
// COM number (section "Ports"), for a single value and for "Пуск" with its
// journal record, whatever kind of line it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/store/journal.h"
#include "app/store/settings.h"
#include "app/window/main_window.h"
#include "recording_view.h"
#include "sim/sensor_sim.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;

TEST(NetworkWindowTest, AComNumberLeadsToEachKindOfNetworkLine) {
  for (const sim::NetworkMode mode :
       {sim::NetworkMode::kRawTcp, sim::NetworkMode::kRfc2217, sim::NetworkMode::kModbusTcp}) {
    sim::SensorConfig config;
    config.address = 7;
    config.restart_ms = 50;
    sim::SensorSim sensor(config);
    sensor.StartOnNetwork(mode, 0);
    SCOPED_TRACE(sensor.DevicePath());
    fs::remove_all(JournalPath());
    std::ofstream(SettingsPath(), std::ios::binary)
        << "[Ports]\nCOM5=" << sensor.DevicePath() << "\n[Setup]\nComPort=5\nAddr=8\n";
    RecordingView view;
    {
      TMainWindow window(view, {});
      window.FormCreate();
      EXPECT_EQ(view.port_hint.find("COM5: " + sensor.DevicePath()), 0u) << view.port_hint;
      window.DispButtonClick();
      EXPECT_EQ(view.cells[kRowL], "12.500");
      window.StartButtonClick();
      EXPECT_EQ(view.cells[kRowNewAddr], "8");
      window.FormDestroy();
    }
    EXPECT_TRUE(view.Boxes().empty()) << view.Boxes().front();
    EXPECT_EQ(sensor.Address(), 8);
    const std::string journal = FileText(JournalPath());
    EXPECT_NE(journal.find(",COM5,"), std::string::npos) << journal;
  }
  fs::remove_all(JournalPath());
  fs::remove(SettingsPath());
}

}  // namespace
