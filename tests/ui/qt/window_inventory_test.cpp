// "Инвентаризация" in Qt: F6 and the menu open it, a scan fills the grid, a
// double click fills the main form, closing stops a scan under way.

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <filesystem>

#include "device/modbus.h"
#include "device/serial_transport.h"
#include "sim/sensor_sim.h"
#include "ui/qt/inventory.h"
#include "window_support.h"

namespace {

// COM3 leads to a plain file the simulated line stands behind (a sensor at 7).
class InventoryTest : public WindowTest {
 protected:
  // The empty file at line_ is created before the settings name it, so COM3 points at a path that
  // exists; TearDown removes it again.
  void SetUp() override {
    WindowTest::SetUp();
    WriteText(line_, "");
    sim::SensorConfig config;
    config.address = 7;
    config.serial_number = 1007;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    // Only the path line_ reaches the simulated sensor; every other port path opens a real serial
    // transport. The lambda captures this, which is why TearDown clears the opener before the
    // sensor goes.
    TModbus::SetDefaultTransportOpener([this](const std::string& path) {
      return path == line_ ? sensor->Opener()(path) : OpenSerialTransport(path);
    });
    WriteIni("[Ports]\nCOM3=" + line_ + "\n");
  }
  // Teardown runs in this order: the form goes first, then the opener that uses sensor is cleared,
  // and only then is the sensor destroyed.
  void TearDown() override {
    form.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    std::filesystem::remove(line_);
    WindowTest::TearDown();
  }

  // Only COM3 checked.
  static void CheckCom3Alone(TInventoryDialog& dialog) {
    // Column 0 holds the line name. Every listed line is set, not just COM3, so any other port the
    // list shows is left out of the scan.
    for (int i = 0; i < dialog.LinesList->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = dialog.LinesList->topLevelItem(i);
      item->setCheckState(0, item->text(0) == "COM3" ? Qt::Checked : Qt::Unchecked);
    }
  }

  // Built as a member initializer, so the path under the working directory is ready before SetUp's
  // body runs.
  const std::string line_ = (std::filesystem::current_path() / "inventory-line").string();
  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_F(InventoryTest, F6ScansAndADoubleClickFillsTheMainForm) {
  form = ShowForm();
  // The key goes to the window handle, which is how the form's own shortcut handling receives it.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
  QCoreApplication::sendEvent(form->windowHandle(), &press);
  // A QPointer turns null once the dialog is deleted, which the waits on close rely on.
  QPointer<TInventoryDialog> dialog = form->findChild<TInventoryDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Инвентаризация"));
  EXPECT_EQ(QApplication::activeModalWidget(), dialog.data());
  EXPECT_EQ(dialog->FromSpinEdit->value(), 1);
  EXPECT_EQ(dialog->ToSpinEdit->value(), 247);
  CheckCom3Alone(*dialog);
  // Narrowing the range from 1–247 to 1–9 keeps the scan short; the sensor at address 7 still
  // falls inside it.
  dialog->ToSpinEdit->setValue(9);
  dialog->StartButton->click();
  EXPECT_EQ(dialog->StartButton->text(), QString::fromUtf8("Остановить"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running(); }, 60000));
  EXPECT_EQ(dialog->StartButton->text(), QString::fromUtf8("Начать"));
  // One row only: the sensor at address 7 with serial number 1007 on COM3. Columns 0, 1, 2 and 6
  // hold line, address, serial and result.
  ASSERT_EQ(dialog->RowsGrid->rowCount(), 1);
  EXPECT_EQ(dialog->RowsGrid->item(0, 0)->text(), "COM3");
  EXPECT_EQ(dialog->RowsGrid->item(0, 1)->text(), "7");
  EXPECT_EQ(dialog->RowsGrid->item(0, 2)->text(), "1007");
  EXPECT_EQ(dialog->RowsGrid->item(0, 6)->text(), QString::fromUtf8("найден"));
  // Column 1 of the line's entry carries its status, here with a count of one sensor.
  const auto com3 = dialog->LinesList->findItems("COM3", Qt::MatchExactly);
  ASSERT_EQ(com3.size(), 1);
  EXPECT_TRUE(com3[0]->text(1).startsWith(QString::fromUtf8("готово: датчиков 1, ")));

  QWidget* viewport = dialog->RowsGrid->viewport();
  const QRect cell = dialog->RowsGrid->visualItemRect(dialog->RowsGrid->item(0, 1));
  // A double click follows a click on the same address cell, as in the monitor tests.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
  // The row's COM3 becomes port number 3 and its address 7, with the address in use.
  EXPECT_EQ(form->PortSpinEdit->value(), 3);
  EXPECT_EQ(form->AddrSpinEdit->value(), 7);
  EXPECT_TRUE(form->UseAddrCheckBox->isChecked());

  dialog->close();
  // Closing deletes the dialog; the wait ends when the QPointer turns null.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 60000));
}

TEST_F(InventoryTest, TheMenuOpensItAndClosingStopsTheScan) {
  form = ShowForm();
  const QList<QAction*> menus = form->MenuBar->actions();
  // The bar holds three menus, and the third holds exactly one action, the inventory item.
  ASSERT_EQ(menus.size(), 3);
  const QList<QAction*> service = menus[2]->menu()->actions();
  ASSERT_EQ(service.size(), 1);
  EXPECT_EQ(service[0]->text(), QString::fromUtf8("Инвентаризация…"));
  service[0]->trigger();
  QPointer<TInventoryDialog> dialog = form->findChild<TInventoryDialog*>();
  ASSERT_TRUE(dialog);
  CheckCom3Alone(*dialog);
  dialog->StartButton->click();
  // The scan is still running when close() is called; the dialog only turning null afterwards
  // shows the close stopped it.
  ASSERT_TRUE(dialog->Running());
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 60000));
}

}  // namespace
