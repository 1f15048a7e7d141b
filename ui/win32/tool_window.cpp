/*
 * Runs a modal tool window over its owner. Open registers the frame's class and creates the window
 * with object as creation parameter. It then builds and fonts the controls, centres the window,
 * disables the owner and shows it. FrameMessage answers the frame's own messages: layout on
 * resize, the minimum tracking size, DPI changes, closing and teardown. Close calls Stop,
 * re-enables the owner and destroys the window, and WM_NCDESTROY then clears hwnd_. The font is
 * remade for each DPI and deleted when replaced or in the destructor.
 */
#include "ui/win32/tool_window.h"

#include <algorithm>

#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

}  // namespace

TToolWindow::~TToolWindow() {
  if (font_) DeleteObject(font_);
}

void TToolWindow::Open(WNDPROC proc, void* object, const std::string& caption, HWND* focus) {
  RegisterWindowClass(frame_.class_name, proc, COLOR_BTNFACE + 1, true);
  HWND hwnd = CreateWindowExW(kExStyle, frame_.class_name, platform::win32::Wide(caption).c_str(),
                              kStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame_.width, frame_.height,
                              owner_, nullptr, GetModuleHandleW(nullptr), object);
  if (!hwnd) RaiseLastLogError();
  hwnd_ = hwnd;
  CreateComponents();
  // The font is made for the DPI of the window's monitor, the same dpi_ that scales the frame size
  // below.
  SetFonts(DpiOf(hwnd));
  // The client area of the frame's size, centred over the owner.
  RECT outer{0, 0, Scale(frame_.width, dpi_), Scale(frame_.height, dpi_)};
  // Turns the scaled client rectangle into the outer window size for these styles at this DPI.
  AdjustRectForDpi(outer, kStyle, kExStyle, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT over{};
  GetWindowRect(owner_, &over);
  // The window is never placed left of or above 0, even over an owner near the screen's top left.
  SetWindowPos(hwnd, nullptr, std::max<int>((over.left + over.right - width) / 2, 0),
               std::max<int>((over.top + over.bottom - height) / 2, 0), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  BeforeShow();
  Layout();
  // Modal: the owner waits until this closes.
  EnableWindow(owner_, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  // *focus is read only now, after the controls exist.
  SetFocus(*focus);
}

void TToolWindow::SetFonts(int dpi) {
  dpi_ = dpi;
  HFONT old = font_;
  font_ = MakeFont(dpi, FW_NORMAL);
  SetChildFonts(hwnd_, font_);
  FontsSet(font_, dpi);
  // The old font is deleted only after the controls hold the new one.
  if (old) DeleteObject(old);
}

bool TToolWindow::PreTranslateMessage(MSG& msg) {
  HWND hwnd = hwnd_;
  // Only messages for this window or its descendants go to IsDialogMessageW, which gives Tab and
  // the arrow keys their dialog handling.
  if (!hwnd || (msg.hwnd != hwnd && !IsChild(hwnd, msg.hwnd))) return false;
  return IsDialogMessageW(hwnd, &msg) != FALSE;
}

void TToolWindow::Close() {
  HWND hwnd = hwnd_;
  if (!hwnd) return;
  Stop();
  // Enabled before the window goes, so that the owner becomes the active window again.
  EnableWindow(owner_, TRUE);
  DestroyWindow(hwnd);
}

void TToolWindow::Post(UINT message) {
  // hwnd_ is read once through its atomic load.
  if (HWND hwnd = hwnd_.load()) PostMessageW(hwnd, message, 0, 0);
}

LRESULT TToolWindow::FrameMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      RECT least{0, 0, Scale(frame_.min_width, dpi_), Scale(frame_.min_height, dpi_)};
      AdjustRectForDpi(least, kStyle, kExStyle, dpi_);
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
      return 0;
    }
    case WM_DPICHANGED:
      // WM_DPICHANGED carries the new DPI in wparam's high word and the suggested window rectangle
      // in lparam.
      SetFonts(HIWORD(wparam));
      MoveToSuggested(hwnd, lparam);
      Layout();
      return 0;
    case WM_CLOSE:
      // Close is used instead of the default handling, so the owner is re-enabled before the
      // window is destroyed.
      Close();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // After this, Close, Post and PreTranslateMessage do nothing.
      hwnd_ = nullptr;
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}
