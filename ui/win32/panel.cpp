/*
 * Registers a window class once and creates child panels of it. The panel's procedure passes
 * command, notification, control-colour and owner-draw messages to its parent and returns the
 * parent's answer, so the controls placed in a panel report to the parent window as if they were
 * its own children. Every other message gets the default handling.
 */
#include "ui/win32/panel.h"

#include "log/failure.h"

namespace {

const wchar_t kPanelClass[] = L"KrtPanel";

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_DRAWITEM:
      return SendMessageW(GetParent(hwnd), msg, wparam, lparam);
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

}  // namespace

HWND CreatePanel(HWND parent) {
  // Runs only on the first call. If registration fails, the atom stays zero and each later call
  // raises again.
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) RaiseLastLogError();
  HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!panel) RaiseLastLogError();
  return panel;
}
