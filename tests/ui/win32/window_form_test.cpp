// The window itself: its components, keys, tab order, the grid's menu and the
// settings file.

#include <filesystem>

#include "app/store/journal.h"
#include "app/store/settings.h"
#include "log/log.h"
#include "platform/win32/utf.h"
#include "ui/win32/dpi.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;

// A rectangle as left, top, width, height in Panel2's client coordinates.
struct TBox {
  int left, top, width, height;
  bool operator==(const TBox&) const = default;
};

void PrintTo(const TBox& b, std::ostream* os) {
  *os << b.left << "," << b.top << " " << b.width << "x" << b.height;
}

TBox BoxOf(HWND hwnd, HWND panel) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Wine's one screen is 1024x768, and Windows keeps a window within the tracking
// size of its desktop; a real 200 % monitor is large enough for the form.
// This stands in for that monitor: the sizes Windows allows grow past the screen.
LRESULT CALLBACK OnALargeMonitor(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR) {
  LRESULT result = DefSubclassProc(hwnd, msg, wparam, lparam);
  if (msg == WM_GETMINMAXINFO) {
    auto& info = *reinterpret_cast<MINMAXINFO*>(lparam);
    info.ptMaxTrackSize = {4096, 4096};
  }
  return result;
}

class FormTest : public WindowTest {};

TEST_F(FormTest, ComponentsAsLaidOut) {
  auto form = ShowForm();
  const int dpi = DpiOf(form->Handle());
  const auto s = [dpi](int v) { return Scale(v, dpi); };
  RECT client{};
  GetClientRect(form->Handle(), &client);
  // The form, and under it the status line; the menu bar outside the client area.
  EXPECT_EQ(client.right, s(419));
  EXPECT_EQ(client.bottom, s(371 + 48));
  EXPECT_EQ(TextOf(form->Handle()), L"Настройка датчика перемещения KRT-N56");
  EXPECT_EQ(BoxOf(form->Panel2, form->Handle()), (TBox{0, 0, s(419), s(371 + 48)}));
  EXPECT_EQ(GetMenu(form->Handle()), form->MenuBar);

  const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);  // not resizable

  // Centred on the work area when first shown.
  RECT work{}, outer{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(form->Handle(), &outer);
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);

  struct Case {
    HWND hwnd;
    TBox box;
    const wchar_t* text;
    bool fits_text;  // a label: at least that wide, wider when its text needs it
  } cases[] = {
      {form->Label1, {17, 24, 28, 15}, L"Порт", true},
      {form->Label2, {156, 24, 33, 15}, L"Адрес", true},
      {form->UseAddrCheckBox, {17, 60, 190, 19}, L"Использовать адрес (иначе - 0)", true},
      {form->StartButton, {16, 108, 384, 25}, L"Пуск", false},
      {form->Label3, {149, 156, 103, 15}, L"Данные с прибора", true},
      {form->DispButton, {17, 184, 115, 25}, L"Перемещение", false},
      {form->TempButton, {17, 212, 115, 25}, L"Температура", false},
      {form->VerButton, {17, 240, 115, 25}, L"Версия", false},
      {form->SNButton, {17, 268, 115, 25}, L"Серийный номер", false},
      {form->AddrButton, {17, 324, 115, 25}, L"Адрес", false},
      {form->DataStringGrid.Handle(), {149, 180, 252, 172}, L"", false},
      {form->StatusLine, {16, 363, 387, 48}, L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(GetParent(c.hwnd), form->Panel2);
    const TBox want{s(c.box.left), s(c.box.top), s(c.box.width), s(c.box.height)};
    TBox got = BoxOf(c.hwnd, form->Panel2);
    if (c.fits_text && got.width >= want.width) got.width = want.width;
    EXPECT_EQ(got, want);
    EXPECT_EQ(TextOf(c.hwnd), c.text);
  }
  // The spin edits: the edit and its arrows together.
  for (const TSpinEdit* spin : {&form->PortSpinEdit, &form->AddrSpinEdit}) {
    const TBox edit = BoxOf(spin->Edit(), form->Panel2);
    const TBox arrows = BoxOf(spin->UpDown(), form->Panel2);
    const int left = spin == &form->PortSpinEdit ? 53 : 197;
    EXPECT_EQ((TBox{edit.left, edit.top, arrows.left + arrows.width - edit.left, edit.height}),
              (TBox{s(left), s(20), s(60), s(23)}));
    EXPECT_EQ(arrows.top, edit.top);
    int low = 0, high = 0;
    SendMessageW(spin->UpDown(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 255);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin->UpDown(), UDM_GETBUDDY, 0, 0)),
              spin->Edit());
  }
  EXPECT_EQ(SendMessageW(form->UseAddrCheckBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Segoe UI 9 pt, "Пуск" in bold.
  const auto font_of = [](HWND hwnd) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
  };
  // Segoe UI where Windows has it, else (Wine) Tahoma; either a face of the system's own.
  const std::wstring face = font_of(form->DispButton).lfFaceName;
  EXPECT_TRUE(face == L"Segoe UI" || face == L"Tahoma") << platform::win32::Utf8(face);
  EXPECT_EQ(font_of(form->DispButton).lfHeight, -MulDiv(9, dpi, 72));
  EXPECT_EQ(font_of(form->DispButton).lfWeight, FW_NORMAL);
  EXPECT_EQ(font_of(form->StartButton).lfWeight, FW_BOLD);
  // Drawn bold indeed: the same text takes more room in it.
  const auto width_in = [&](HWND hwnd) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, L"Пуск Пуск", 9, &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
  };
  EXPECT_GT(width_in(form->StartButton), width_in(form->DispButton));

  // The hint of the address: two lines.
  EXPECT_EQ(HintOf(*form, form->AddrSpinEdit.Edit()), L"M +\r\nN -");

  // The grid: fixed captions, rows of 28, column 0 of 100, column 1 to the client edge.
  const TStringGrid& grid = form->DataStringGrid;
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.RowHeight(), s(28));
  EXPECT_EQ(grid.ColWidth(0), s(100));
  EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1), grid.ClientWidth());
  const char* captions[] = {"L, мм", "T, °C", "Ver", "SN", "Адрес старый", "Адрес новый"};
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(grid.Cell(0, row), captions[row]);
    EXPECT_EQ(grid.Cell(1, row), "");
  }
  // After a change of its size column 1 still ends at the client edge.
  SetWindowPos(grid.Handle(), nullptr, 0, 0, s(300), s(172), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1), grid.ClientWidth());
}

TEST_F(FormTest, MovedToADenserMonitorItLaysItselfOutAgain) {
  auto form = ShowForm();
  SetWindowSubclass(form->Handle(), OnALargeMonitor, 1, 0);
  struct Case {
    int dpi;
  } cases[] = {{144}, {192}, {96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    // What Windows suggests: the new client area in the frame the window has.
    RECT now{}, now_client{};
    GetWindowRect(form->Handle(), &now);
    GetClientRect(form->Handle(), &now_client);
    RECT outer{10, 10, 10 + Scale(419, c.dpi) + (now.right - now.left) - now_client.right,
               10 + Scale(371 + 48, c.dpi) + (now.bottom - now.top) - now_client.bottom};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&outer));
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, Scale(419, c.dpi));
    EXPECT_EQ(client.bottom, Scale(371 + 48, c.dpi));
    EXPECT_EQ(BoxOf(form->StartButton, form->Panel2),
              (TBox{Scale(16, c.dpi), Scale(108, c.dpi), Scale(384, c.dpi), Scale(25, c.dpi)}));
    EXPECT_EQ(BoxOf(form->DataStringGrid.Handle(), form->Panel2),
              (TBox{Scale(149, c.dpi), Scale(180, c.dpi), Scale(252, c.dpi), Scale(172, c.dpi)}));
    const TStringGrid& grid = form->DataStringGrid;
    EXPECT_EQ(grid.RowHeight(), Scale(28, c.dpi));
    EXPECT_EQ(grid.ColWidth(0), Scale(100, c.dpi));
    EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1), grid.ClientWidth());
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->StartButton, WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -MulDiv(9, c.dpi, 72));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
  }
}

TEST_F(FormTest, TabOrderAndActivation) {
  auto form = ShowForm();
  EXPECT_EQ(GetFocus(), form->StartButton);
  const HWND order[] = {
      form->StartButton,
      form->DispButton,
      form->TempButton,
      form->VerButton,
      form->SNButton,
      form->AddrButton,
      form->DataStringGrid.Handle(),
      form->PortSpinEdit.Edit(),
      form->AddrSpinEdit.Edit(),
      form->UseAddrCheckBox,
      form->StartButton,
  };
  for (size_t i = 1; i < std::size(order); ++i) {
    PressKey(*form, VK_TAB);
    EXPECT_EQ(GetFocus(), order[i]) << "Tab " << i;
  }
  // Back from another window: the focus is on "Пуск" again.
  SetFocus(form->AddrSpinEdit.Edit());
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  Pump(form.get());
  SetActiveWindow(form->Handle());
  Pump(form.get());
  EXPECT_EQ(GetFocus(), form->StartButton);
  DestroyWindow(other);
}

// Counts the key-downs of one key that reach a control.
LRESULT CALLBACK CountKeys(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR,
                           DWORD_PTR count) {
  if (msg == WM_KEYDOWN && (wparam == 'M' || wparam == 'N')) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(hwnd, msg, wparam, lparam);
}

TEST_F(FormTest, KeysMAndNChangeTheAddressWhereverTheFocusIs) {
  auto form = ShowForm();
  struct Case {
    int start;
    WORD key;
    HWND focus;
    int address;
  } cases[] = {
      {5, 'M', form->StartButton, 6},
      {5, 'N', form->StartButton, 4},
      {255, 'M', form->StartButton, 255},
      {1, 'N', form->StartButton, 1},
      {7, 'M', form->PortSpinEdit.Edit(), 8},  // the address, not the port
      {7, 'N', form->DataStringGrid.Handle(), 6},
      {7, 'M', form->UseAddrCheckBox, 8},
      {7, 'Q', form->StartButton, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << char(c.key));
    form->AddrSpinEdit.SetValue(c.start);
    form->PortSpinEdit.SetValue(3);
    SetFocus(c.focus);
    int reached = 0;
    SetWindowSubclass(c.focus, CountKeys, 1, reinterpret_cast<DWORD_PTR>(&reached));
    PressKey(*form, c.key);
    RemoveWindowSubclass(c.focus, CountKeys, 1);
    EXPECT_EQ(form->AddrSpinEdit.Value(), c.address);
    EXPECT_EQ(form->PortSpinEdit.Value(), 3);
    // The focused control gets the key as well.
    EXPECT_EQ(reached, c.key == 'Q' ? 0 : 1);
  }
}

TEST_F(FormTest, TypedValuesAreStoredWithinTheRange) {
  auto form = ShowForm();
  struct Case {
    const wchar_t* typed;
    int value;
  } cases[] = {{L"300", 255}, {L"0", 1}, {L"17", 17}, {L"", 1}, {L"99999999", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
    SetFocus(form->PortSpinEdit.Edit());
    SetWindowTextW(form->PortSpinEdit.Edit(), c.typed);
    EXPECT_EQ(form->PortSpinEdit.Value(), c.value);
    // Leaving the edit shows the value stored.
    SetFocus(form->StartButton);
    Pump(form.get());
    EXPECT_EQ(TextOf(form->PortSpinEdit.Edit()), std::to_wstring(c.value));
  }
  // The arrow keys of the edit step within the range.
  form->AddrSpinEdit.SetValue(254);
  SetFocus(form->AddrSpinEdit.Edit());
  PressKey(*form, VK_UP);
  PressKey(*form, VK_UP);
  EXPECT_EQ(form->AddrSpinEdit.Value(), 255);
}

TEST_F(FormTest, TheGridsMenuAsksWhereToSaveTheJournal) {
  auto form = ShowForm();
  std::wstring item;
  form->track_menu = [&](HMENU menu) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    item = text;
    return GetMenuItemID(menu, 0);
  };
  std::string proposed;
  form->save_dialog = [&](const std::string& name) {
    proposed = name;
    return std::string();  // cancelled
  };
  // Shift+F10 on the grid.
  SendMessageW(form->DataStringGrid.Handle(), WM_CONTEXTMENU,
               reinterpret_cast<WPARAM>(form->DataStringGrid.Handle()), MAKELPARAM(-1, -1));
  EXPECT_EQ(item, L"Сохранить журнал наладки…");
  // In the documents folder, the first time.
  const size_t folder_end = proposed.find_last_of('\\');
  ASSERT_NE(folder_end, std::string::npos) << proposed;
  EXPECT_EQ(proposed.substr(folder_end + 1), "krt-n56-journal.xlsx");
  EXPECT_TRUE(fs::is_directory(fs::u8path(proposed.substr(0, folder_end)))) << proposed;
}

// The menus as the behaviour gives them: each file's path greyed, the actions live.
TEST_F(FormTest, TheMenuBarHoldsTheJournalTheLogAndTheService) {
  auto form = ShowForm();
  const auto text_of = [](HMENU menu, int position) {
    wchar_t text[512] = {};
    GetMenuStringW(menu, position, text, 512, MF_BYPOSITION);
    return std::wstring(text);
  };
  HMENU bar = form->MenuBar;
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(text_of(bar, 0), L"Журнал наладки");
  EXPECT_EQ(text_of(bar, 1), L"Лог");
  EXPECT_EQ(text_of(bar, 2), L"Сервис");
  HMENU journal = GetSubMenu(bar, 0);
  EXPECT_EQ(text_of(journal, 0), platform::win32::Wide(JournalPath()));
  EXPECT_TRUE(GetMenuState(journal, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(text_of(journal, 1), L"Сохранить как книгу Excel…");
  EXPECT_FALSE(GetMenuState(journal, 1, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(text_of(GetSubMenu(bar, 1), 0), platform::win32::Wide(Log->GetFileName()));
  // An item reaches the behaviour: the workbook's save dialog.
  bool asked = false;
  form->save_dialog = [&](const std::string&) {
    asked = true;
    return std::string();
  };
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(journal, 1), 0), 0);
  EXPECT_TRUE(asked);
}

TEST_F(FormTest, SettingsFileReadAtStartWrittenAtClose) {
  struct Case {
    const char* file;  // nullptr: none
    int port, address;
    bool use_address;
  } cases[] = {
      {nullptr, 1, 1, false},
      {"[Setup]\nComPort=300\nAddr=\nUseAddr=1yes\n", 255, 1, true},
      {"[Setup]\nComPort=0\nAddr=7\nUseAddr=true\n", 1, 7, false},
      {"[Setup]\nComPort=abc\nAddr=1000\nUseAddr=1\n", 1, 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    std::remove(SettingsPath().c_str());
    if (c.file) WriteIni(c.file);
    auto form = ShowForm();
    EXPECT_EQ(form->PortSpinEdit.Value(), c.port);
    EXPECT_EQ(form->AddrSpinEdit.Value(), c.address);
    EXPECT_EQ(SendMessageW(form->UseAddrCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED, c.use_address);
  }
  // What the user set is in the file after the close; the rest is kept.
  WriteIni("; bench 4\r\n[Ports]\r\nCOM3=\\\\.\\CNCA0\r\n[Setup]\r\nComPort=2\r\nExtra=x\r\n");
  auto form = ShowForm();
  form->PortSpinEdit.SetValue(3);
  form->AddrSpinEdit.SetValue(7);
  Click(form->UseAddrCheckBox);
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  Pump(form.get());
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_EQ(ReadIni(),
            "; bench 4\r\n[Ports]\r\nCOM3=\\\\.\\CNCA0\r\n[Setup]\r\nComPort=3\r\nExtra=x\r\n"
            "Addr=7\r\nUseAddr=1\r\n");
}

}  // namespace
