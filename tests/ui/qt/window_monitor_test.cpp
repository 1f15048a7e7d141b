// "Монитор" and the window's auto-increment, against the simulated sensor in process.

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <functional>

#include "device/modbus.h"
#include "sim/sensor_sim.h"
#include "tests/support/log_capture.h"
#include "ui/qt/monitor.h"
#include "ui/qt/monitor_plot.h"
#include "window_support.h"

namespace {

// Processes events until done() holds; false after a generous guard.
bool WaitFor(const std::function<bool()>& done) {
  // The guard is 60000 ms, so a stalled exchange fails the test instead of hanging it.
  return QTest::qWaitFor(done, 60000);
}

// Every port name leads to one sensor at address 7.
class MonitorTest : public WindowTest {
 protected:
  // One sensor at address 7 reporting 12.5 for L, with a 100 ms restart, stands behind every port
  // path.
  void SetUp() override {
    WindowTest::SetUp();
    sim::SensorConfig config;
    config.address = 7;
    config.displacement = 12.5f;
    config.restart_ms = 100;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
  }
  // The form goes before the opener is cleared, and the opener before the sensor it calls.
  void TearDown() override {
    form.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    WindowTest::TearDown();
  }

  // The double click lands on column 1 of the given row. The result is null if no monitor was
  // created as a child of the form.
  TMonitor* OpenByDoubleClick(int row) {
    QWidget* viewport = form->DataStringGrid->viewport();
    const QRect cell = form->DataStringGrid->visualItemRect(form->DataStringGrid->item(row, 1));
    // A double click follows a click on the same cell.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
    return form->findChild<TMonitor*>();
  }

  // Done as soon as at least n samples have been collected.
  bool WaitForSamples(TMonitor* monitor, size_t n) {
    return WaitFor([&] { return monitor->Data().Samples().size() >= n; });
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_F(MonitorTest, OpensPlotsAndClosesThePort) {
  // Captures the log lines written while the test runs, for the port open and close checks below.
  LogCapture log("window_monitor");
  form = ShowForm("in-process");
  QPointer<TMonitor> monitor = OpenByDoubleClick(TForm1::kRowL);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->windowTitle(), QString::fromUtf8("Монитор"));
  // The main window waits while the monitor has the port.
  EXPECT_EQ(QApplication::activeModalWidget(), monitor.data());
  // The interval defaults to 200; setting it to 20 collects samples faster.
  EXPECT_EQ(monitor->IntervalSpinEdit->value(), 200);
  monitor->IntervalSpinEdit->setValue(20);
  ASSERT_TRUE(WaitForSamples(monitor, 3));
  monitor->Plot->repaint();
  // Three samples on each of the two traces give at least 6 points.
  EXPECT_GE(monitor->Plot->PointsDrawn(), 6);                   // both traces
  EXPECT_EQ(monitor->StatsGrid->item(0, 0)->text(), "12.500");  // L now
  // L stays at 12.5 throughout, so its peak-to-peak is 0.
  EXPECT_EQ(monitor->StatsGrid->item(0, 4)->text(), "0.000");   // its peak-to-peak
  EXPECT_EQ(monitor->StatsGrid->item(1, 0)->text(), "21.0");    // T now

  monitor->close();
  ASSERT_TRUE(WaitFor([&] { return monitor.isNull(); }));
  const auto lines = log.Lines();
  // Searching from the end finds the last occurrence of each line. On reverse iterators, closed <
  // opened means the close comes later in the log.
  const auto opened = std::find(lines.rbegin(), lines.rend(), "[D] Порт открыт");
  const auto closed = std::find(lines.rbegin(), lines.rend(), "[D] Порт закрыт");
  ASSERT_NE(closed, lines.rend());
  EXPECT_LT(closed, opened);  // closed after it was last opened
  // Only the port's own lines: no frames of the readings.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("[D] Передано"); }),
            0);
}

// Without the address in use the reads go to 0; with it, to the 7 set on the form.
TEST_F(MonitorTest, ReadsAtTheAddressTheWindowWouldUse) {
  struct Case {
    bool use_addr;
    int address;
  } cases[] = {{false, 0}, {true, 7}};
  form = ShowForm("in-process");
  form->AddrSpinEdit->setValue(7);
  for (const auto& c : cases) {
    form->UseAddrCheckBox->setChecked(c.use_addr);
    // Clearing first keeps only this pass's frames for the address check.
    sensor->ClearRequests();
    // F5 opens it as well as a double click.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(form->windowHandle(), &press);
    QPointer<TMonitor> monitor = form->findChild<TMonitor*>();
    ASSERT_TRUE(monitor) << c.use_addr;
    ASSERT_TRUE(WaitForSamples(monitor, 1));
    monitor->close();
    ASSERT_TRUE(WaitFor([&] { return monitor.isNull(); }));
    // Byte 0 of each request frame is its bus address.
    for (const auto& frame : sensor->Requests()) EXPECT_EQ(frame[0], c.address) << c.use_addr;
  }
}

TEST_F(MonitorTest, PausesClearsSavesAndShowsFailures) {
  form = ShowForm("in-process");
  TMonitor* monitor = OpenByDoubleClick(TForm1::kRowT);
  ASSERT_TRUE(monitor);
  monitor->IntervalSpinEdit->setValue(20);
  ASSERT_TRUE(WaitForSamples(monitor, 2));

  // The window keeps its width when the button's caption changes.
  const int width = monitor->width();
  monitor->PauseButton->click();
  EXPECT_FALSE(monitor->Reading());
  EXPECT_EQ(monitor->PauseButton->text(), QString::fromUtf8("Продолжить"));
  // Lets the layout react to the new caption before the width is compared.
  QApplication::processEvents();
  EXPECT_EQ(monitor->width(), width);
  // The CSV holds one line per sample plus a header, so kept + 1 newlines are expected.
  const size_t kept = monitor->Data().Samples().size();
  const std::string path = (std::filesystem::temp_directory_path() / "krt-monitor.csv").string();
  ASSERT_TRUE(monitor->SaveCsv(path));
  const std::string csv = FileText(path);
  std::filesystem::remove(path);
  // The file opens with the UTF-8 byte order mark, then a header line of three columns ending in
  // CR LF.
  EXPECT_TRUE(
      csv.starts_with("\xEF\xBB\xBF"
                      "Время,\"L, мм\",\"T, °C\"\r\n"))
      << csv;
  EXPECT_EQ(static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')), kept + 1);
  // Saving to a missing directory returns false, and the status line starts with that path.
  EXPECT_FALSE(monitor->SaveCsv("/nonexistent/dir/x.csv"));
  EXPECT_TRUE(monitor->StatusLabel->text().startsWith("/nonexistent/dir/x.csv: "));

  monitor->ClearButton->click();
  EXPECT_TRUE(monitor->Data().Samples().empty());
  EXPECT_EQ(monitor->StatsGrid->item(0, 0)->text(), "");

  // A sensor that stops answering: the failure shows, the readings go on.
  sensor->SetFault(sim::Fault::kSilent);
  monitor->PauseButton->click();
  EXPECT_TRUE(monitor->Reading());
  ASSERT_TRUE(WaitFor([&] { return monitor->StatusLabel->text().endsWith("Таймаут чтения"); }));
  sensor->SetFault(sim::Fault::kNone);
  // Clear emptied the samples, so a single new sample shows reading recovered once the fault is
  // gone.
  ASSERT_TRUE(WaitForSamples(monitor, 1));
  EXPECT_TRUE(monitor->Reading());
  monitor->close();
}

// Start at Addr=5 raises the address to 6 only with AutoIncrement=1 and a read-back. The 600000 ms
// restart leaves no read-back, so the address stays 5 and the new-address row stays empty.
TEST_F(MonitorTest, AutoIncrementRaisesTheAddressAfterAReadBack) {
  struct Case {
    const char* setting;
    int restart_ms;  // long: no read-back
    int address_after;
  } cases[] = {
      {"", 100, 5},
      {"AutoIncrement=0\n", 100, 5},
      {"AutoIncrement=1\n", 100, 6},
      {"AutoIncrement=1\n", 600000, 5},
  };
  // Any message box is recorded and dismissed; the list being empty at the end means none appeared
  // in any case.
  BoxCloser boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + std::to_string(c.restart_ms));
    WriteIni(std::string("[Setup]\nAddr=5\n") + c.setting);
    // Each case gets a fresh default sensor and opener, so the restart time applies per case.
    sensor = std::make_unique<sim::SensorSim>();
    sensor->SetRestartMs(c.restart_ms);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
    form = ShowForm("in-process");
    form->StartButton->click();
    // Checked right after the click, so the whole Start exchange has finished by the time click()
    // returns.
    EXPECT_EQ(form->AddrSpinEdit->value(), c.address_after);
    EXPECT_EQ(ValueColumn(*form)[TForm1::kRowNewAddr], c.restart_ms == 100 ? "5" : "");
    // The form is destroyed before the next case writes its settings and shows a new one.
    form.reset();
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
