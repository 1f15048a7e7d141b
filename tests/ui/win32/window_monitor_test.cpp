// Demo mode, "Пуск"'s journal record and AutoIncrement, and "Монитор" through
// the real controls of the Windows window, on the in-process simulated sensor.

#include <filesystem>
#include <functional>

#include "app/store/journal.h"
#include "device/modbus.h"
#include "log/log.h"
#include "platform/win32/utf.h"
#include "sim/sensor_sim.h"
#include "tests/support/wait_for.h"
#include "ui/win32/monitor.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;

// Dispatches messages until done() holds; false after a generous guard.
bool PumpUntil(TForm1& form, const std::function<bool()>& done) {
  // Each wait step dispatches the window's pending messages, then sleeps 10 ms, so the window's
  // handlers run between checks of done().
  return WaitFor(done, [&] {
    Pump(&form);
    Sleep(10);
  });
}

// Removes the journal both before and after each test, so any journal text a test reads comes from
// that test alone.
class DemoTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fs::remove(JournalPath());
    // As the program's demo mode makes it.
    sensor = std::make_unique<sim::SensorSim>(sim::SensorConfig{.restart_ms = 100, .drift = true});
    sensor->StartInProcess();
    // From here on, every TModbus that opens its default transport reaches this simulator;
    // TearDown puts nullptr back.
    TModbus::SetDefaultTransportOpener(sensor->Opener());
  }
  void TearDown() override {
    fs::remove(JournalPath());
    form.reset();  // before the sensor it talks to
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    WindowTest::TearDown();
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_F(DemoTest, DemoStartIsJournalledAsDemoAndRaisesTheAddress) {
  // Address 5 with AutoIncrement on: a successful start should leave the spin edit one higher.
  WriteIni("[Setup]\r\nComPort=2\r\nAddr=5\r\nAutoIncrement=1\r\n");
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  EXPECT_EQ(TextOf(form->Handle()), L"Настройка датчика перемещения KRT-N56 — демо");
  EXPECT_EQ(HintOf(*form, form->PortSpinEdit.Edit()),
            L"COM2: встроенный имитатор датчика (демо-режим)");

  Click(form->StartButton);
  // The new-address row shows the address written, while the spin edit has already moved on to 6.
  EXPECT_EQ(form->ValueCell(TForm1::kRowNewAddr), "5");
  EXPECT_EQ(form->AddrSpinEdit.Value(), 6);  // ready for the next sensor
  const std::string journal = FileText(JournalPath());
  // The journal line carries the demo marker and the simulator's figures, and the chosen port's
  // name never appears in it.
  EXPECT_NE(journal.find(",демо,123456,1.2,"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("COM2"), std::string::npos) << journal;
}

TEST_F(DemoTest, AFailedReadBackMarksItsRow) {
  WriteIni("[Setup]\r\nAddr=5\r\n");
  // A restart delay of 600000 ms keeps the sensor from answering at its new address while the test
  // runs.
  sensor->SetRestartMs(600000);
  // The settings name no port, so the status line below expects COM1.
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  Click(form->StartButton);
  EXPECT_EQ(form->ValueCell(TForm1::kRowNewAddr), "");
  // With no read-back, the row is marked and its value cell stays empty.
  EXPECT_TRUE(form->DataStringGrid.Marked(TForm1::kRowNewAddr));
  // The status line says what became of it; the row's tip and the line's the same.
  const std::wstring status = TextOf(form->StatusLine);
  EXPECT_TRUE(
      status.starts_with(L"Датчик не ответил по новому адресу 5: Порт COM1 (встроенный "
                         L"имитатор датчика), адрес 5."))
      << platform::win32::Utf8(status);
  EXPECT_EQ(HintOf(*form, form->StatusLine), status);
  // The grid's tip for its row gives the same wording as the status line.
  EXPECT_EQ(HintOf(*form, form->DataStringGrid.Handle(), 1), status);
}

TEST_F(DemoTest, F5OpensTheMonitorWhichReadsAndClosesWithAltF4) {
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  PressKey(*form, VK_F5);
  TMonitor* monitor = form->Monitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(TextOf(monitor->Handle()), L"Монитор");
  EXPECT_EQ(GetWindow(monitor->Handle(), GW_OWNER), form->Handle());
  EXPECT_FALSE(IsWindowEnabled(form->Handle()));  // modal
  // An interval of 20 lets the three samples arrive quickly.
  monitor->IntervalSpinEdit.SetValue(20);
  ASSERT_TRUE(PumpUntil(*form, [&] { return monitor->Data().Samples().size() >= 3; }));
  // The forced, synchronous repaint makes PointsDrawn count the samples read so far.
  UpdateWindow(monitor->Plot.Handle());
  RedrawWindow(monitor->Plot.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Three samples on each of the two traces give at least 6 points.
  EXPECT_GE(monitor->Plot.PointsDrawn(), 6);            // both traces
  EXPECT_FALSE(monitor->StatsGrid.Cell(1, 1).empty());  // L now
  EXPECT_FALSE(monitor->StatsGrid.Cell(1, 2).empty());  // T now

  // The pause button keeps its place when its caption changes.
  RECT before{}, after{};
  GetWindowRect(monitor->PauseButton, &before);
  Click(monitor->PauseButton);
  EXPECT_FALSE(monitor->Reading());
  EXPECT_EQ(TextOf(monitor->PauseButton), L"Продолжить");
  GetWindowRect(monitor->PauseButton, &after);
  EXPECT_TRUE(EqualRect(&before, &after));

  // The save dialog proposes a name with the date and time.
  std::string proposed;
  // The stub dialog returns this temporary path, so Save writes there without showing a real
  // dialog.
  const std::string path = (fs::temp_directory_path() / "krt-monitor-win.csv").string();
  monitor->save_dialog = [&](const std::string& name) {
    proposed = name;
    return path;
  };
  Click(monitor->SaveButton);
  EXPECT_TRUE(fs::u8path(proposed).filename().string().starts_with("krt-n56-monitor-20"))
      << proposed;
  // The CSV begins with the UTF-8 byte order mark, then the time column's caption.
  EXPECT_TRUE(
      FileText(path).starts_with("\xEF\xBB\xBF"
                                 "Время,"))
      << FileText(path);
  fs::remove(path);

  Click(monitor->PauseButton);
  EXPECT_TRUE(monitor->Reading());
  HWND monitor_window = monitor->Handle();
  // The lparam gives a repeat count of 1, and bit 29 is the context code that marks Alt as held.
  PostMessageW(monitor_window, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));  // Alt+F4
  // The close runs through the posted message, so the test pumps until the form no longer holds a
  // monitor.
  ASSERT_TRUE(PumpUntil(*form, [&] { return form->Monitor() == nullptr; }));
  EXPECT_FALSE(IsWindow(monitor_window));
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(DemoTest, ADoubleClickOnTheLOrTRowOpensTheMonitor) {
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  const int row_height = form->DataStringGrid.RowHeight();
  for (int row : {TForm1::kRowVer, TForm1::kRowT}) {
    // Each click lands 5 pixels in from the left, at the vertical middle of the row.
    SendMessageW(form->DataStringGrid.Handle(), WM_LBUTTONDBLCLK, 0,
                 MAKELPARAM(5, row * row_height + row_height / 2));
    // The version row opens nothing, so only the T row's double click leaves a monitor open.
    EXPECT_EQ(form->Monitor() != nullptr, row == TForm1::kRowT) << row;
  }
  // Close() clears the form's monitor at once, with no pumping needed.
  form->Monitor()->Close();
  EXPECT_EQ(form->Monitor(), nullptr);
}

}  // namespace
