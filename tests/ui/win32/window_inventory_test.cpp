// "Инвентаризация" through the real controls of the Windows window, in demo
// mode on the in-process simulated sensor: F6 opens it, a scan fills its
// rows, closing stops a scan under way.

#include <functional>

#include "device/modbus.h"
#include "platform/win32/utf.h"
#include "sim/sensor_sim.h"
#include "tests/support/wait_for.h"
#include "ui/win32/inventory.h"
#include "window_support.h"

namespace {

bool PumpUntil(TForm1& form, const std::function<bool()>& done) {
  return WaitFor(done, [&] {
    Pump(&form);
    Sleep(10);
  });
}

std::wstring ItemText(HWND list, int row, int column) {
  wchar_t text[256] = {};
  ListView_GetItemText(list, row, column, text, 256);
  return text;
}

class InventoryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sensor = std::make_unique<sim::SensorSim>(sim::SensorConfig{.address = 4});
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
  }
  void TearDown() override {
    form.reset();  // before the sensor it talks to
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    WindowTest::TearDown();
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_F(InventoryTest, F6OpensItAScanShowsItsRowsAndClosingStopsIt) {
  WriteIni("[Setup]\r\nComPort=2\r\n");
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  PressKey(*form, VK_F6);
  TInventoryDialog* inventory = form->Inventory();
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(TextOf(inventory->Handle()), L"Инвентаризация");
  EXPECT_EQ(GetWindow(inventory->Handle(), GW_OWNER), form->Handle());
  EXPECT_FALSE(IsWindowEnabled(form->Handle()));  // modal
  // Demo mode: the chosen port alone, checked.
  ASSERT_EQ(ListView_GetItemCount(inventory->LinesList), 1);
  EXPECT_EQ(ItemText(inventory->LinesList, 0, 0), L"COM2");
  EXPECT_TRUE(ListView_GetCheckState(inventory->LinesList, 0));

  inventory->ToSpinEdit.SetValue(6);
  Click(inventory->StartButton);
  EXPECT_EQ(TextOf(inventory->StartButton), L"Остановить");
  ASSERT_TRUE(PumpUntil(*form, [&] { return !inventory->Running(); }));
  EXPECT_EQ(TextOf(inventory->StartButton), L"Начать");
  ASSERT_EQ(ListView_GetItemCount(inventory->RowsList), 1);
  EXPECT_EQ(ItemText(inventory->RowsList, 0, 0), L"COM2");
  EXPECT_EQ(ItemText(inventory->RowsList, 0, 1), L"4");
  EXPECT_EQ(ItemText(inventory->RowsList, 0, 2), L"123456");
  EXPECT_EQ(ItemText(inventory->RowsList, 0, 6), L"найден");
  EXPECT_TRUE(ItemText(inventory->LinesList, 0, 1).starts_with(L"готово: датчиков 1, "))
      << platform::win32::Utf8(ItemText(inventory->LinesList, 0, 1));

  // Closed while a whole sweep runs: the scan stops, the main window takes input again.
  inventory->ToSpinEdit.SetValue(247);
  Click(inventory->StartButton);
  ASSERT_TRUE(inventory->Running());
  SendMessageW(inventory->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->Inventory(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

}  // namespace
