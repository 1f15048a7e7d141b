#include "ui/win32/form1.h"

#include <algorithm>
#include <cwchar>

#include "app/settings.h"
#include "app/startup.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/decimal_point.h"
#include "platform/win32/utf.h"
#include "ui/win32/dpi.h"
#include "ui/win32/panel.h"

TForm1* Form1 = nullptr;

namespace {

const wchar_t kFormClass[] = L"TForm1";
const wchar_t kCaption[] = L"Настройка датчика перемещения KRT-N56";
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
constexpr int kClientWidth = 419;
constexpr int kClientHeight = 371;
constexpr int kColumn0Width = 100;
constexpr int kRowHeight = 28;
// The layout is drawn for Segoe UI 9 pt, the face of Windows' own forms.
constexpr int kFontPoints = 9;
const wchar_t kFontFace[] = L"Segoe UI";

// Control ids; none is IDOK or IDCANCEL, which the dialog keys send.
enum : int {
  kIdPortSpinEdit = 100,
  kIdAddrSpinEdit,
  kIdUseAddrCheckBox,
  kIdStartButton,
  kIdDispButton,
  kIdTempButton,
  kIdVerButton,
  kIdSNButton,
  kIdAddrButton,
  kIdDataStringGrid,
};

HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id = 0) {
  HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) RaiseLastLogError();
  return hwnd;
}

HWND MakeButton(HWND parent, const wchar_t* text, int id) {
  return MakeChild(parent, WC_BUTTONW, text, WS_TABSTOP | BS_PUSHBUTTON, id);
}

HWND MakeLabel(HWND parent, const wchar_t* text) {
  return MakeChild(parent, WC_STATICW, text, SS_LEFT | SS_NOPREFIX);
}

HFONT MakeFont(int dpi, int weight) {
  HFONT font = CreateFontW(-MulDiv(kFontPoints, dpi, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontFace);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The width the text of hwnd takes in its font.
int TextWidth(HWND hwnd) {
  wchar_t text[128] = {};
  const int length = GetWindowTextW(hwnd, text, static_cast<int>(std::size(text)));
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

// Labels and the check box take what their text needs, as they did where the
// layout was drawn: the widths given are what the text took in that font.
void PlaceFitting(HWND hwnd, int left, int top, int width, int height, int extra, int dpi) {
  const int fitted = std::max(Scale(width, dpi), TextWidth(hwnd) + extra);
  MoveWindow(hwnd, Scale(left, dpi), Scale(top, dpi), fitted, Scale(height, dpi), TRUE);
}

void Place(HWND hwnd, int left, int top, int width, int height, int dpi) {
  MoveWindow(hwnd, Scale(left, dpi), Scale(top, dpi), Scale(width, dpi), Scale(height, dpi), TRUE);
}

bool IsPushButton(HWND hwnd) {
  return hwnd && (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) &
                  (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

const wchar_t* TForm1::ClassName() {
  return kFormClass;
}

TForm1::TForm1() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) RaiseLastLogError();
  Form1Handle = CreateWindowExW(kFormExStyle, kFormClass, kCaption, kFormStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (!Form1Handle) RaiseLastLogError();
  CreateComponents();
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1Handle) DestroyWindow(Form1Handle);
  if (font_) DeleteObject(font_);
  if (bold_font_) DeleteObject(bold_font_);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
  HWND form = Form1Handle;
  Panel2 = CreatePanel(form);
  // Created in the tab order; labels and the up-downs are no tab stops.
  Label1 = MakeLabel(Panel2, L"Порт");
  Label2 = MakeLabel(Panel2, L"Адрес");
  Label3 = MakeLabel(Panel2, L"Данные с прибора");
  StartButton = MakeButton(Panel2, L"Пуск", kIdStartButton);
  DispButton = MakeButton(Panel2, L"Перемещение", kIdDispButton);
  TempButton = MakeButton(Panel2, L"Температура", kIdTempButton);
  VerButton = MakeButton(Panel2, L"Версия", kIdVerButton);
  SNButton = MakeButton(Panel2, L"Серийный номер", kIdSNButton);
  AddrButton = MakeButton(Panel2, L"Адрес", kIdAddrButton);
  DataStringGrid.Create(Panel2, kIdDataStringGrid);
  PortSpinEdit.Create(Panel2, kIdPortSpinEdit);
  AddrSpinEdit.Create(Panel2, kIdAddrSpinEdit);
  UseAddrCheckBox = MakeChild(Panel2, WC_BUTTONW, L"Использовать адрес (иначе - 0)",
                              WS_TABSTOP | BS_AUTOCHECKBOX, kIdUseAddrCheckBox);

  for (int row = 0; row < kRows; ++row)
    DataStringGrid.SetCell(0, row, RowCaption(static_cast<TRow>(row)));
  DataStringGrid.SetColWidth(0, 109);
  DataStringGrid.SetColWidth(1, 64);
  DataStringGrid.on_resize = [this] { DataStringGridResize(); };

  AddrHint = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
  if (AddrHint) {
    static wchar_t hint[] = L"M +\r\nN -";
    for (HWND part : {AddrSpinEdit.Edit(), AddrSpinEdit.UpDown()}) {
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = form;
      tool.uId = reinterpret_cast<UINT_PTR>(part);
      tool.lpszText = hint;
      SendMessageW(AddrHint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // A width makes the tooltip break its text at CR LF.
    SendMessageW(AddrHint, TTM_SETMAXTIPWIDTH, 0, 400);
  }

  Layout(DpiOf(form));
}

void TForm1::Layout(int dpi) {
  dpi_ = dpi;
  HFONT old_font = font_;
  HFONT old_bold = bold_font_;
  font_ = MakeFont(dpi, FW_NORMAL);
  bold_font_ = MakeFont(dpi, FW_BOLD);
  EnumChildWindows(
      Form1Handle,
      [](HWND child, LPARAM font) {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font_));
  SendMessageW(StartButton, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), FALSE);
  if (AddrHint) SendMessageW(AddrHint, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (HFONT font : {old_font, old_bold})
    if (font) DeleteObject(font);

  RECT outer{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
  AdjustRectForDpi(outer, kFormStyle, kFormExStyle, dpi);
  SetWindowPos(Form1Handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(Panel2, 0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi), TRUE);

  PlaceFitting(Label1, 17, 24, 28, 15, 0, dpi);
  PortSpinEdit.SetBounds(Scale(53, dpi), Scale(20, dpi), Scale(60, dpi), Scale(23, dpi));
  PlaceFitting(Label2, 156, 24, 33, 15, 0, dpi);
  AddrSpinEdit.SetBounds(Scale(197, dpi), Scale(20, dpi), Scale(60, dpi), Scale(23, dpi));
  PlaceFitting(UseAddrCheckBox, 17, 60, 190, 19,
               GetSystemMetrics(SM_CXMENUCHECK) * dpi / kDesignDpi + Scale(6, dpi), dpi);
  Place(StartButton, 16, 108, 384, 25, dpi);
  PlaceFitting(Label3, 149, 156, 103, 15, 0, dpi);
  Place(DispButton, 17, 184, 115, 25, dpi);
  Place(TempButton, 17, 212, 115, 25, dpi);
  Place(VerButton, 17, 240, 115, 25, dpi);
  Place(SNButton, 17, 268, 115, 25, dpi);
  Place(AddrButton, 17, 324, 115, 25, dpi);
  DataStringGrid.SetRowHeight(Scale(kRowHeight, dpi));
  DataStringGrid.SetColWidth(0, Scale(kColumn0Width, dpi));
  Place(DataStringGrid.Handle(), 149, 180, 252, 172, dpi);
  DataStringGridResize();
  InvalidateRect(Form1Handle, nullptr, TRUE);
}

void TForm1::Show() {
  if (!shown_) {
    shown_ = true;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rect{};
    GetWindowRect(Form1Handle, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(Form1Handle, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(Form1Handle, SW_SHOW);
  UpdateWindow(Form1Handle);
}

bool TForm1::PreTranslateMessage(MSG& msg) {
  if (!Form1Handle) return false;
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
      (msg.hwnd == Form1Handle || IsChild(Form1Handle, msg.hwnd))) {
    WORD key = LOWORD(msg.wParam);
    FormKeyDown(key);
    msg.wParam = key;  // passed on to the focused control
  }
  return IsDialogMessageW(Form1Handle, &msg) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form || !form->Form1Handle) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return form->HandleMessage(msg, wparam, lparam);
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = Form1Handle;
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) {
        FormActivate();
        return 0;
      }
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SETCURSOR:
      if (wait_cursor_ > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      Layout(HIWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may end as soon as this returns: end the run here.
      if (wparam) EndSession();
      return 0;
    case WM_DESTROY:
      if (!destroyed_) {
        destroyed_ = true;
        FormDestroy();
      }
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      Form1Handle = nullptr;
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void TForm1::OnCommand(int id, int code) {
  if (id == IDOK) {
    // Enter on a push button that is not the default one: that button.
    HWND focus = GetFocus();
    if (!IsPushButton(focus) || !IsChild(Form1Handle, focus)) return;
    id = GetDlgCtrlID(focus);
    code = BN_CLICKED;
  }
  if (code == EN_KILLFOCUS) {
    if (id == kIdPortSpinEdit) PortSpinEdit.Normalize();
    if (id == kIdAddrSpinEdit) AddrSpinEdit.Normalize();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kIdStartButton:
      StartButtonClick();
      break;
    case kIdDispButton:
      DispButtonClick();
      break;
    case kIdTempButton:
      TempButtonClick();
      break;
    case kIdVerButton:
      VerButtonClick();
      break;
    case kIdSNButton:
      SNButtonClick();
      break;
    case kIdAddrButton:
      AddrButtonClick();
      break;
    default:
      break;
  }
}

void TForm1::EndSession() {
  DestroyWindow(Form1Handle);
  if (on_end_session) on_end_session();
}

void TForm1::FormCreate() {
  // The C library follows the user's locale; numbers with a fraction keep a
  // full stop. The cell texts do not use the locale at all.
  platform::UseFullStopDecimalPoint();
  StartDebugLog();
  DataStringGrid.SetColWidth(0, Scale(kColumn0Width, dpi_));
  DataStringGridResize();
  LoadIni();
  Modbus = MakeLink(SettingsPath());
}

void TForm1::FormDestroy() {
  SaveIni();
  Modbus.reset();
  Log->Write("", llInfo);
}

void TForm1::FormActivate() {
  SetFocus(StartButton);
}

void TForm1::FormKeyDown(WORD& key) {
  // Virtual-key codes name the physical key whatever the layout: with the
  // Russian one these are the keys of "Ь" and "Т".
  if (key == 'M') AddrSpinEdit.SetValue(AddrSpinEdit.Value() + 1);
  if (key == 'N') AddrSpinEdit.SetValue(AddrSpinEdit.Value() - 1);
}

void TForm1::DataStringGridResize() {
  DataStringGrid.SetColWidth(1, DataStringGrid.ClientWidth() - DataStringGrid.ColWidth(0));
}

void TForm1::LoadIni() {
  const TWindowSettings settings = ReadWindowSettings(TIniFile(SettingsPath()));
  PortSpinEdit.SetValue(settings.port);
  AddrSpinEdit.SetValue(settings.address);
  SendMessageW(UseAddrCheckBox, BM_SETCHECK, settings.use_address ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::SaveIni() {
  SaveWindowSettings(SettingsPath(),
                     {PortSpinEdit.Value(), AddrSpinEdit.Value(),
                      SendMessageW(UseAddrCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED});
}
