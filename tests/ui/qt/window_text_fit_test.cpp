// No control of the three windows cuts its text, in either language: each
// text measured in its control's font against the control's room.

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <string>

#include "app/window/text_fit.h"
#include "device/modbus.h"
#include "platform/catalogue.h"
#include "sim/sensor_sim.h"
#include "ui/qt/inventory.h"
#include "ui/qt/monitor.h"
#include "ui/qt/text_fit.h"
#include "window_support.h"

namespace {

// window cuts no text, and the measure saw at least least texts in it.
void ExpectWhole(const QWidget& window, size_t least) {
  const std::vector<TTextExtent> extents = MeasureTexts(window);
  EXPECT_GE(extents.size(), least) << window.objectName().toStdString();
  EXPECT_EQ(CutTexts(extents), "") << window.objectName().toStdString();
}

// Every port name leads to one sensor, which answers at address 0.
class TextFitTest : public WindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(platform::SetLanguage(GetParam()));
    sensor = std::make_unique<sim::SensorSim>(sim::SensorConfig{.address = 7});
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
  }
  void TearDown() override {
    form.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    platform::SetLanguage(platform::kSourceLanguage);
    WindowTest::TearDown();
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_P(TextFitTest, NoControlOfTheWindowsCutsItsText) {
  form = ShowForm("in-process");
  // Values and a status line, as after a user's reads.
  form->DispButton->click();
  form->SNButton->click();
  // The labels, the check box, six buttons, six row captions, two values, the menus.
  ExpectWhole(*form, 3 + 1 + 6 + 6 + 2 + 2);

  QPointer<TMonitor> monitor = form->OpenMonitor();
  ASSERT_TRUE(monitor);
  monitor->IntervalSpinEdit->setValue(20);
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Data().Samples().size() >= 2; }, 60000));
  // Two labels, three buttons, the statistics' captions and values.
  ExpectWhole(*monitor, 2 + 3 + 7 + 10);
  // Its other caption, in the same room.
  monitor->PauseButton->click();
  ExpectWhole(*monitor, 2 + 3 + 7 + 10);
  monitor->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.isNull(); }, 60000));

  form->Behaviour().OpenInventory();
  QPointer<TInventoryDialog> inventory = form->findChild<TInventoryDialog*>();
  ASSERT_TRUE(inventory);
  // Two labels, two buttons, the lines' caption and the rows' column captions.
  ExpectWhole(*inventory, 2 + 2 + 1 + kInventoryFieldCount);
  inventory->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return inventory.isNull(); }, 60000));
}

// Every language the programs have a catalogue for, and Russian.
INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::ValuesIn(platform::KnownLanguages()),
                         [](const auto& info) { return info.param; });

// The measure sees each kind of control cut when it is, and whole at the size
// Qt itself would give it.
TEST(TextFitMeasure, FindsEachKindOfControlCutAndNoneAtItsOwnSize) {
  QWidget window;
  window.setObjectName("Window");
  window.resize(400, 300);
  auto* label = new QLabel("Серийный номер", &window);
  label->setObjectName("Label");
  auto* wrapped = new QLabel("Порт COM3 занят другой программой; закройте её", &window);
  wrapped->setObjectName("Wrapped");
  wrapped->setWordWrap(true);
  auto* button = new QPushButton("Перемещение", &window);
  button->setObjectName("Button");
  auto* check = new QCheckBox("Использовать адрес (иначе - 0)", &window);
  check->setObjectName("Check");
  auto* group = new QGroupBox("Данные с прибора", &window);
  group->setObjectName("Group");
  auto* table = new QTableWidget(1, 2, &window);
  table->setObjectName("Table");
  table->setHorizontalHeaderLabels({"Серийный номер", "Версия"});
  table->setItem(0, 0, new QTableWidgetItem("Температура, °C"));
  auto* bar = new QMenuBar(&window);
  bar->setObjectName("Bar");
  bar->addMenu("Журнал");
  bar->addMenu("Протокол");
  const auto narrow = [&] {
    label->setGeometry(0, 0, 30, 20);
    wrapped->setGeometry(0, 30, 200, 16);
    button->setGeometry(0, 60, 40, 25);
    check->setGeometry(0, 90, 60, 20);
    group->setGeometry(0, 120, 50, 40);
    table->setGeometry(0, 170, 300, 100);
    table->setColumnWidth(0, 30);
    bar->setGeometry(200, 0, 40, 20);
  };
  narrow();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::string cut = CutTexts(MeasureTexts(window));
  for (const char* name : {"Label \"", "Wrapped \"", "Button \"", "Check \"", "Group \"",
                           "QHeaderView in Table (columns) \"Серийный", "Table (0, 0) \"",
                           "Bar \"Журнал\"", "Bar \"Протокол\""})
    EXPECT_NE(cut.find(name), std::string::npos) << name << " in\n" << cut;

  for (QWidget* widget : std::initializer_list<QWidget*>{label, button, check, bar})
    widget->resize(widget->sizeHint());
  wrapped->resize(200, wrapped->heightForWidth(200));
  group->resize(group->minimumSizeHint());
  table->resizeColumnsToContents();
  EXPECT_EQ(CutTexts(MeasureTexts(window)), "");
}

}  // namespace
