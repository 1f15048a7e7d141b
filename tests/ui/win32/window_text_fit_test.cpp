// No control of the three windows cuts its text, in either language: each
// text measured in its control's font against the control's room.

#include <functional>
#include <string>

#include "app/window/text_fit.h"
#include "device/modbus.h"
#include "platform/catalogue.h"
#include "sim/sensor_sim.h"
#include "tests/support/wait_for.h"
#include "ui/win32/controls.h"
#include "ui/win32/inventory.h"
#include "ui/win32/monitor.h"
#include "ui/win32/text_fit.h"
#include "window_support.h"

namespace {

// window cuts no text, and the measure saw at least least texts in it.
void ExpectWhole(HWND window, size_t least) {
  const std::vector<TTextExtent> extents = MeasureTexts(window);
  EXPECT_GE(extents.size(), least);
  EXPECT_EQ(CutTexts(extents), "");
}

bool PumpUntil(TForm1& form, const std::function<bool()>& done) {
  return WaitFor(done, [&] {
    Pump(&form);
    Sleep(10);
  });
}

class TextFitTest : public WindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(platform::SetLanguage(GetParam()));
    sensor = std::make_unique<sim::SensorSim>(sim::SensorConfig{.address = 4});
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
  }
  void TearDown() override {
    form.reset();  // before the sensor it talks to
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    platform::SetLanguage(platform::kSourceLanguage);
    WindowTest::TearDown();
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
};

TEST_P(TextFitTest, NoControlOfTheWindowsCutsItsText) {
  form = ShowForm({.demo = true, .all_ports = "in-process"});
  // Values and a status line, as after a user's reads.
  Click(form->DispButton);
  Click(form->SNButton);
  Pump(form.get());
  // Three labels, the check box, six buttons, six row captions, two values, two menus.
  ExpectWhole(form->Handle(), 3 + 1 + 6 + 6 + 2 + 2);

  form->Behaviour().OpenMonitor();
  TMonitor* monitor = form->Monitor();
  ASSERT_NE(monitor, nullptr);
  monitor->IntervalSpinEdit.SetValue(20);
  ASSERT_TRUE(PumpUntil(*form, [&] { return monitor->Data().Samples().size() >= 2; }));
  // Two labels, three buttons, the statistics' captions and values.
  ExpectWhole(monitor->Handle(), 2 + 3 + 7 + 10);
  // Its other caption, in the same room.
  Click(monitor->PauseButton);
  ExpectWhole(monitor->Handle(), 2 + 3 + 7 + 10);
  monitor->Close();

  form->Behaviour().OpenInventory();
  TInventoryDialog* inventory = form->Inventory();
  ASSERT_NE(inventory, nullptr);
  // Two labels, two buttons, the lines' caption and the rows' column captions.
  ExpectWhole(inventory->Handle(), 2 + 2 + 1 + kInventoryFieldCount);
  SendMessageW(inventory->Handle(), WM_CLOSE, 0, 0);
}

// Every language the programs have a catalogue for, and Russian.
INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::ValuesIn(platform::KnownLanguages()),
                         [](const auto& info) { return info.param; });

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The measure sees each kind of control cut when it is, and none once each has room.
TEST(TextFitMeasure, FindsEachKindOfControlCutAndNoneWithRoom) {
  RegisterWindowClass(L"KrtTextFitTest", PlainWindowProc, COLOR_BTNFACE + 1, false);
  HWND window = CreateWindowExW(0, L"KrtTextFitTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 120, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  HWND label = MakeChild(window, WC_STATICW, L"Серийный номер", SS_LEFT | SS_NOPREFIX, 1);
  HWND button = MakeChild(window, WC_BUTTONW, L"Перемещение", BS_PUSHBUTTON, 2);
  HWND check = MakeChild(window, WC_BUTTONW, L"Использовать адрес", BS_AUTOCHECKBOX, 3);
  HWND group = MakeChild(window, WC_BUTTONW, L"Данные с прибора", BS_GROUPBOX, 4);
  HWND list = MakeChild(window, WC_LISTVIEWW, L"", LVS_REPORT, 5);
  wchar_t caption[] = L"Серийный номер";
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 30;
  column.pszText = caption;
  ListView_InsertColumn(list, 0, &column);
  TStringGrid grid(1, 1);
  grid.Create(window, 6);
  grid.SetCell(0, 0, "Температура, °C");
  grid.SetColWidth(0, 30);
  HMENU menu = CreateMenu();
  for (const wchar_t* title : {L"Журнал", L"Протокол", L"Сервис", L"Справка"})
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), title);
  SetMenu(window, menu);
  HFONT font = MakeFont(96, FW_NORMAL);
  SetChildFonts(window, font);
  const auto place = [&](int width) {
    MoveWindow(label, 0, 0, width, 16, TRUE);
    MoveWindow(button, 0, 20, width, 25, TRUE);
    MoveWindow(check, 0, 50, width, 19, TRUE);
    MoveWindow(group, 0, 70, width, 40, TRUE);
    MoveWindow(list, 0, 120, 300, 60, TRUE);
    MoveWindow(grid.Handle(), 0, 190, 300, 40, TRUE);
    grid.SetColWidth(0, width);
  };
  place(30);
  ShowWindow(window, SW_SHOW);
  const std::string cut = CutTexts(MeasureTexts(window));
  for (const char* name :
       {"Static #1 \"", "Button #2 \"", "Button #3 \"", "Button #4 \"",
        "SysListView32 #5 column 0 \"", "KrtStringGrid #6 (0, 0) \"", "MenuBar \"Справка\""})
    EXPECT_NE(cut.find(name), std::string::npos) << name << " in\n" << cut;

  MoveWindow(window, 0, 0, 700, 400, TRUE);
  place(250);
  ListView_SetColumnWidth(list, 0, 250);
  EXPECT_EQ(CutTexts(MeasureTexts(window)), "");
  DestroyWindow(window);
  DeleteObject(font);
}

}  // namespace
