#pragma once
// Pixel density: the layout is drawn at 96 dpi and scaled to the monitor the
// window is on. The calls of Windows 10 are looked up at run time, so the
// program still starts where they are missing (then the system's dpi counts).

#include "ui/win32/win.h"

constexpr int kDesignDpi = 96;

// The dpi of the monitor the window is on.
int DpiOf(HWND hwnd);
// value, drawn at 96 dpi, at dpi.
inline int Scale(int value, int dpi) {
  return MulDiv(value, dpi, kDesignDpi);
}
// The outer rectangle of a window of this style whose client area is rect, at
// dpi; menu when it has a menu bar.
void AdjustRectForDpi(RECT& rect, DWORD style, DWORD ex_style, int dpi, bool menu = false);
// WM_DPICHANGED: moves hwnd to the rectangle the system suggests (its lparam).
void MoveToSuggested(HWND hwnd, LPARAM lparam);
