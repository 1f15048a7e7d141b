/*
 * Lets tests drive the real main window on this thread and close its message boxes as a user
 * would. Pump dispatches queued messages through the form's PreTranslateMessage, and WindowTest
 * deletes the settings file before and after each test. BoxCloser starts a 50 ms thread timer.
 * Each tick enumerates this thread's windows, records each visible dialog's caption, text, icon,
 * buttons, cursor and owner in a TSeenBox, and posts it an OK click. The timer fires only while
 * messages are dispatched, for example inside a box's own modal loop, and reports to the most
 * recently constructed closer.
 */
#include "window_support.h"

#include <cstdio>

#include "app/store/settings.h"

namespace {

// A thread timer's callback gets no user data, so this pointer carries the closer to OnTimer; it
// is null when no closer exists.
BoxCloser* g_closer = nullptr;

// "#32770" is the system dialog class that message boxes use; hidden dialogs are not counted.
bool IsMessageBox(HWND hwnd) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  return std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd);
}

// Called for every child of one box: an icon Static sets error_icon, a Static with text becomes
// the message, and each visible Button adds to the count.
BOOL CALLBACK InspectPart(HWND child, LPARAM seen_param) {
  auto& seen = *reinterpret_cast<TSeenBox*>(seen_param);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  const std::wstring name = cls;
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if (name == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    seen.error_icon = icon && icon == LoadIconW(nullptr, IDI_ERROR);
  } else if (name == L"Static") {
    const std::wstring text = TextOf(child);
    // Empty statics are skipped so they cannot overwrite the message text already found.
    if (text.empty()) return TRUE;
    seen.text = text;
    RECT control{}, box{};
    GetClientRect(child, &control);
    GetClientRect(GetParent(child), &box);
    // Puts the control's rectangle in the box's client coordinates, so it can be compared with the
    // box's client rectangle below.
    MapWindowPoints(child, GetParent(child), reinterpret_cast<POINT*>(&control), 2);
    // With a fixed width and zero height, DT_CALCRECT makes DrawTextW widen right to the widest
    // wrapped line and grow bottom to the height the wrapped text needs.
    RECT needed{0, 0, control.right - control.left, 0};
    HDC dc = GetDC(child);
    // The control's own font is measured, so the result matches what the box draws; the previous
    // font is restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    seen.text_fits = needed.right <= control.right - control.left &&
                     needed.bottom <= control.bottom - control.top && control.right <= box.right &&
                     control.bottom <= box.bottom;
  } else if (name == L"Button" && IsWindowVisible(child)) {
    ++seen.buttons;
  }
  return TRUE;
}

BOOL CALLBACK CloseIfBox(HWND hwnd, LPARAM closer_param) {
  if (!IsMessageBox(hwnd)) return TRUE;
  auto& closer = *reinterpret_cast<BoxCloser*>(closer_param);
  TSeenBox seen;
  seen.caption = TextOf(hwnd);
  EnumChildWindows(hwnd, InspectPart, reinterpret_cast<LPARAM>(&seen));
  // Sampled while the box is open, so it tells whether the wait cursor was still set when the box
  // showed.
  seen.wait_cursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
  seen.owned_by_form = GetWindow(hwnd, GW_OWNER) == closer.form;
  closer.boxes.push_back(seen);
  // Posted rather than sent, so the box's modal loop handles the OK click after this enumeration
  // returns.
  PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDOK)));
  return TRUE;
}

}  // namespace

void Pump(TForm1* form) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A true result means the form already handled the message as a key preview or dialog key, so
    // it is not dispatched a second time.
    if (form && form->PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WindowTest::SetUp() {
  std::remove(SettingsPath().c_str());
}

void WindowTest::TearDown() {
  Pump(nullptr);  // the quit request of a window closed
  std::remove(SettingsPath().c_str());
}

void WindowTest::WriteIni(const std::string& text) {
  WriteText(SettingsPath(), text);
}

std::string WindowTest::ReadIni() const {
  return FileText(SettingsPath());
}

// The final pump lets showing and activation messages be handled before the test acts on the
// window.
std::unique_ptr<TForm1> WindowTest::ShowForm(TFormOptions options) {
  auto form = std::make_unique<TForm1>(std::move(options));
  form->Show();
  SetForegroundWindow(form->Handle());
  SetActiveWindow(form->Handle());
  Pump(form.get());
  return form;
}

void WindowTest::PressKey(TForm1& form, WORD key) {
  HWND focus = GetFocus();
  // In lParam, 1 is a repeat count of one; 0xC0000001 adds the previous-state and transition bits
  // that mark a key release.
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  Pump(&form);
}

void WindowTest::Click(HWND button) {
  // Sent synchronously: the click handler, including any whole sensor exchange and its boxes, has
  // finished when Click returns.
  SendMessageW(button, BM_CLICK, 0, 0);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

std::wstring HintOf(const TForm1& form, HWND part) {
  return HintOf(form, form.Handle(), reinterpret_cast<UINT_PTR>(part));
}

std::wstring HintOf(const TForm1& form, HWND owner, UINT_PTR id) {
  wchar_t hint[1024] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = owner;
  tool.uId = id;
  tool.lpszText = hint;
  // wParam is the buffer's size in characters; the tooltip copies the tool's text into hint.
  SendMessageW(form.AddrHint, TTM_GETTEXTW, std::size(hint), reinterpret_cast<LPARAM>(&tool));
  return hint;
}

BoxCloser::BoxCloser(HWND owner) : form(owner) {
  g_closer = this;
  timer_ = SetTimer(nullptr, 0, 50, OnTimer);
}

BoxCloser::~BoxCloser() {
  KillTimer(nullptr, timer_);
  g_closer = nullptr;
}

void CALLBACK BoxCloser::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_closer) return;
  EnumThreadWindows(GetCurrentThreadId(), CloseIfBox, reinterpret_cast<LPARAM>(g_closer));
}

TColumn ValueColumn(const TForm1& form) {
  TColumn column;
  for (int row = 0; row < TForm1::kRows; ++row) column[row] = form.ValueCell(row);
  return column;
}
