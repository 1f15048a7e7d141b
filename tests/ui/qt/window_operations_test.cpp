// The six operations against the simulated sensor on a pseudo-terminal.

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cerrno>

#include "device/modbus.h"
#include "device/serial_transport.h"
#include "log/log.h"
#include "platform/os_error.h"
#include "sim/sensor_sim.h"
#include "window_support.h"

namespace {

constexpr uint8_t kSensorAddress = 7;
constexpr const char* kSensorPath = "in-process";

// A sensor at address 7 on COM3 (section "Ports" of the settings file), in
// process; every other port is a real device.
class OperationsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sim::SensorConfig config;
    config.address = kSensorAddress;
    config.displacement = 12.5f;
    config.temperature = 21.0f;
    config.version = 0x0A05;
    config.serial_number = -2;
    config.restart_ms = 300;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener([opener = sensor->Opener()](const std::string& path) {
      return path == kSensorPath ? opener(path) : OpenSerialTransport(path);
    });
    WriteIni(std::string("[Ports]\nCOM3=") + kSensorPath +
             "\nCOM9=/nonexistent/tty\n[Setup]\nComPort=3\n");
    form = ShowForm();
  }
  void TearDown() override {
    form.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    WindowTest::TearDown();
  }

  // The bus addresses of the frames the sensor saw, oldest first.
  std::vector<int> Addresses() const {
    std::vector<int> out;
    for (const auto& frame : sensor->Requests()) out.push_back(frame[0]);
    return out;
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_F(OperationsTest, ValueButtonsFillTheirRowAtTheAddressChosen) {
  struct Case {
    const char* button;
    int row;
    std::string text;
  } cases[] = {
      {"DispButton", TForm1::kRowL, "12.500"},  {"TempButton", TForm1::kRowT, "21.0"},
      {"VerButton", TForm1::kRowVer, "10.5"},   {"SNButton", TForm1::kRowSN, "-2"},
      {"AddrButton", TForm1::kRowOldAddr, "7"},
  };
  // A comma locale, set before and while the window runs, changes nothing.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  BoxCloser boxes;
  form->AddrSpinEdit->setValue(kSensorAddress);
  for (bool use_addr : {false, true}) {
    form->UseAddrCheckBox->setChecked(use_addr);
    for (const auto& c : cases) {
      sensor->ClearRequests();
      form->findChild<QPushButton*>(c.button)->click();
      EXPECT_EQ(ValueColumn(*form)[c.row], c.text) << c.button;
      EXPECT_EQ(Addresses(), std::vector<int>{use_addr ? kSensorAddress : 0}) << c.button;
    }
  }
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(boxes.boxes.empty());
  // Only the value buttons' rows were written.
  EXPECT_EQ(ValueColumn(*form)[TForm1::kRowNewAddr], "");
}

TEST_F(OperationsTest, PortHintNamesTheDeviceBehindTheNumber) {
  const auto hint = [&] { return form->PortSpinEdit->toolTip().toStdString(); };
  EXPECT_EQ(hint(), std::string("COM3: ") + kSensorPath +
                        "\nустройства нет; строка раздела \"Ports\": COM3=" + kSensorPath);
  form->PortSpinEdit->setValue(9);  // follows the number as it changes
  EXPECT_EQ(
      hint(),
      "COM9: /nonexistent/tty\nустройства нет; строка раздела \"Ports\": COM9=/nonexistent/tty");
  // The writer thread puts the line down in its own time.
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        return FileText(Log->GetFileName()).find("[D] Порт COM9: /nonexistent/tty") !=
               std::string::npos;
      },
      30000));
}

TEST_F(OperationsTest, ValueButtonEmptiesItsCellWhileReading) {
  form->DataStringGrid->item(TForm1::kRowT, 1)->setText("old");
  GridPaints paints(*form);
  form->TempButton->click();
  ASSERT_FALSE(paints.shown.empty());
  EXPECT_EQ(paints.shown.front()[TForm1::kRowT], "");
  EXPECT_EQ(ValueColumn(*form)[TForm1::kRowT], "21.0");
}

TEST_F(OperationsTest, ValueButtonFailures) {
  struct Case {
    const char* what;
    int port;
    sim::Fault fault;
    std::string message;
    std::string cell_after;
  } cases[] = {
      {"no such port", 9, sim::Fault::kNone, platform::ErrorText(ENOENT), "old"},
      {"silent sensor", 3, sim::Fault::kSilent, "Таймаут чтения", ""},
  };
  for (const auto& c : cases) {
    sensor->SetFault(c.fault);
    form->PortSpinEdit->setValue(c.port);
    form->DataStringGrid->item(TForm1::kRowL, 1)->setText("old");
    BoxCloser boxes;
    form->DispButton->click();
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
    const TSeenBox& box = boxes.boxes[0];
    EXPECT_EQ(box.title, QString::fromUtf8("Ошибка")) << c.what;
    // The failure's text, then where and what to do as a paragraph of its own.
    EXPECT_TRUE(box.text.toStdString().starts_with(c.message + "\n\nПорт COM" +
                                                   std::to_string(c.port) + " ("))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Critical) << c.what;
    EXPECT_EQ(box.buttons, QMessageBox::Ok) << c.what;
    EXPECT_FALSE(box.wait_cursor) << c.what;
    EXPECT_EQ(ValueColumn(*form)[TForm1::kRowL], c.cell_after) << c.what;
  }
  // The port was closed on every path: the next operation opens it again.
  sensor->SetFault(sim::Fault::kNone);
  form->PortSpinEdit->setValue(3);
  BoxCloser boxes;
  form->DispButton->click();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(ValueColumn(*form)[TForm1::kRowL], "12.500");
}

TEST_F(OperationsTest, StartReadsReaddressesRestartsAndReadsBack) {
  form->AddrSpinEdit->setValue(5);
  form->UseAddrCheckBox->setChecked(true);  // "Пуск" starts at address 0 all the same
  form->DataStringGrid->item(TForm1::kRowNewAddr, 1)->setText("old");
  BoxCloser boxes;
  GridPaints paints(*form);
  bool wait_cursor_while_painting = true;
  GridPaints cursor_check(*form, [&](const TColumn&) {
    const QCursor* cursor = QApplication::overrideCursor();
    wait_cursor_while_painting &= cursor && cursor->shape() == Qt::WaitCursor;
  });
  form->StartButton->click();

  EXPECT_TRUE(boxes.boxes.empty());  // the restart command's time-out is dropped
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(wait_cursor_while_painting);
  const TColumn done = {"12.500", "21.0", "10.5", "-2", "7", "5"};
  EXPECT_EQ(ValueColumn(*form), done);
  // Rows showed one by one while the exchange ran.
  const std::vector<TColumn> steps = {
      {"", "", "", "", "", ""},
      {"12.500", "", "", "", "", ""},
      {"12.500", "21.0", "", "", "", ""},
      {"12.500", "21.0", "10.5", "", "", ""},
      {"12.500", "21.0", "10.5", "-2", "", ""},
      {"12.500", "21.0", "10.5", "-2", "7", ""},
  };
  ASSERT_GE(paints.shown.size(), steps.size());
  EXPECT_EQ(std::vector<TColumn>(paints.shown.begin(), paints.shown.begin() + steps.size()), steps);

  EXPECT_EQ(sensor->Address(), 5);
  EXPECT_EQ(sensor->GetCounters().restarts, 1u);
  const std::vector<int> addresses = Addresses();
  ASSERT_GE(addresses.size(), 9u);
  // Five reads, the new address, store and restart at 0; the read-back at 5.
  EXPECT_EQ(std::vector<int>(addresses.begin(), addresses.begin() + 8), std::vector<int>(8, 0));
  for (size_t i = 8; i < addresses.size(); ++i) EXPECT_EQ(addresses[i], 5);
}

TEST_F(OperationsTest, AFailedReadBackPaintsItsRowInTheWarningColour) {
  // The row's cells in the warning colour while marked, as the grid's own after.
  const auto marked = [&] {
    int cells = 0;
    for (int column : {0, 1}) {
      const QBrush brush = form->DataStringGrid->item(TForm1::kRowNewAddr, column)->background();
      cells += brush.style() == Qt::SolidPattern && brush.color() == QColor(255, 214, 120);
    }
    return cells;
  };
  sensor->SetRestartMs(0);
  sensor->IgnoreAfterRestart(1000);  // never answers at its new address
  form->AddrSpinEdit->setValue(5);
  BoxCloser boxes;
  form->StartButton->click();
  EXPECT_EQ(ValueColumn(*form)[TForm1::kRowNewAddr], "");
  EXPECT_EQ(marked(), 2);
  // The status line says what became of it, and the marked row's tip the same.
  const QString status = form->StatusLine->text();
  EXPECT_TRUE(status.startsWith(QString::fromUtf8("Датчик не ответил по новому адресу 5: ")))
      << status.toStdString();
  EXPECT_EQ(form->StatusLine->toolTip(), status);
  EXPECT_EQ(form->DataStringGrid->item(TForm1::kRowNewAddr, 1)->toolTip(), status);
  form->TempButton->click();  // the next operation takes the mark back
  EXPECT_EQ(marked(), 0);
  EXPECT_EQ(form->DataStringGrid->item(TForm1::kRowNewAddr, 1)->toolTip(), "");
  EXPECT_EQ(form->DataStringGrid->item(TForm1::kRowNewAddr, 0)->background(),
            form->palette().button());
}

}  // namespace
