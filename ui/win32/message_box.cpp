#include "ui/win32/message_box.h"

#include <algorithm>

#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"

namespace {

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kBoxExStyle = WS_EX_DLGMODALFRAME;
// The text's static and the flags it draws with (SS_LEFT, SS_NOPREFIX,
// SS_EDITCONTROL): measured with the same, it fits to the pixel.
constexpr DWORD kTextStyle = SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL;
constexpr UINT kTextFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
// At 96 dpi: the widest the text runs before it wraps, margins, the button.
constexpr int kMaxTextWidth = 440, kMargin = 12, kIcon = 32, kButtonWidth = 88, kButtonHeight = 26;

struct TBox {
  const wchar_t* text;
  const wchar_t* caption;
  UINT type;
  HFONT font = nullptr;  // made for the box's dpi, deleted once it is closed
};

// The text's size in font, wrapped at max_width.
SIZE Measure(HWND box, HFONT font, const wchar_t* text, int max_width) {
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect{0, 0, max_width, 0};
  DrawTextW(dc, text, -1, &rect, kTextFlags | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void Build(HWND box, TBox& params) {
  const int dpi = DpiOf(box);
  const auto s = [dpi](int v) { return Scale(v, dpi); };
  params.font = MakeFont(dpi, FW_NORMAL);
  SetWindowTextW(box, params.caption);
  const bool warning = (params.type & MB_ICONMASK) == MB_ICONWARNING;

  const SIZE text = Measure(box, params.font, params.text, s(kMaxTextWidth));
  const int margin = s(kMargin), icon = s(kIcon);
  const int text_left = margin + icon + margin;
  const int body = std::max<int>(text.cy, icon);
  const int button_top = margin + body + margin;
  const int width = std::max<int>(text_left + text.cx + margin, s(kButtonWidth) + 2 * margin);
  const int height = button_top + s(kButtonHeight) + margin;

  HWND icon_control =
      CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
                      margin, margin, icon, icon, box, nullptr, nullptr, nullptr);
  SendMessageW(icon_control, STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, warning ? IDI_WARNING : IDI_ERROR)), 0);
  HWND text_control = CreateWindowExW(
      0, WC_STATICW, params.text, WS_CHILD | WS_VISIBLE | kTextStyle, text_left,
      margin + (body - text.cy) / 2, text.cx, text.cy, box, nullptr, nullptr, nullptr);
  HWND ok =
      CreateWindowExW(0, WC_BUTTONW, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      width - margin - s(kButtonWidth), button_top, s(kButtonWidth),
                      s(kButtonHeight), box, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  for (HWND control : {text_control, ok})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(params.font), FALSE);

  // Centred over the owner, or on the work area without one.
  RECT outer{0, 0, width, height};
  AdjustRectForDpi(outer, kBoxStyle, kBoxExStyle, dpi);
  RECT over{};
  HWND owner = GetWindow(box, GW_OWNER);
  if (!owner || !GetWindowRect(owner, &over)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  const int outer_width = outer.right - outer.left, outer_height = outer.bottom - outer.top;
  SetWindowPos(box, nullptr, (over.left + over.right - outer_width) / 2,
               std::max<int>((over.top + over.bottom - outer_height) / 2, 0), outer_width,
               outer_height, SWP_NOZORDER | SWP_NOACTIVATE);
  MessageBeep(warning ? MB_ICONWARNING : MB_ICONERROR);
  SetFocus(ok);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      Build(box, *reinterpret_cast<TBox*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(box, IDOK);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  // A template without controls: the box makes its own, sized to the text.
  struct alignas(4) {
    DLGTEMPLATE dialog;
    WORD menu, window_class, title;
  } tpl{};
  tpl.dialog.style = kBoxStyle;
  tpl.dialog.dwExtendedStyle = kBoxExStyle;
  TBox params{text, caption, type};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tpl.dialog, owner,
                                                 BoxProc, reinterpret_cast<LPARAM>(&params));
  if (params.font) DeleteObject(params.font);
  // Where no box could be made, the system's own says it all the same.
  if (result <= 0) return MessageBoxW(owner, text, caption, type);
  return IDOK;
}
