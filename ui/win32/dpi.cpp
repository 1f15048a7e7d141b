/*
 * Finds a window's dpi and the outer size of a window for a client area at a given dpi. It uses
 * user32's per-monitor functions where the running system exports them and the system-wide calls
 * otherwise. Each function is looked up once into a function-local static, and a null pointer
 * sends every later call to the fallback.
 */
#include "ui/win32/dpi.h"

namespace {

template <typename F>
F User32(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int DpiOf(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn get_dpi_for_window = User32<Fn>("GetDpiForWindow");
  if (get_dpi_for_window && hwnd) {
    // A zero from GetDpiForWindow falls through to the screen's dpi; a failing GetDeviceCaps ends
    // at 96.
    if (const UINT dpi = get_dpi_for_window(hwnd)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

void AdjustRectForDpi(RECT& rect, DWORD style, DWORD ex_style, int dpi, bool menu) {
  using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const Fn adjust_for_dpi = User32<Fn>("AdjustWindowRectExForDpi");
  if (adjust_for_dpi && adjust_for_dpi(&rect, style, menu, ex_style, static_cast<UINT>(dpi)))
    return;
  AdjustWindowRectEx(&rect, style, menu, ex_style);
}

void MoveToSuggested(HWND hwnd, LPARAM lparam) {
  const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
  SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}
