#pragma once
// The pieces the windows are made of: their classes, the object behind a
// window, a child control, the font the layout is drawn for, the width of a
// control's text, and the save dialog.

#include <string>

#include "ui/win32/win.h"

// A visible child control of class cls; a failure is raised (RaiseLastLogError).
HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id = 0);
// Segoe UI 9 pt at dpi, the face of Windows' own forms (Tahoma where it is
// missing); the stock GUI font when it cannot be made. The caller deletes it.
HFONT MakeFont(int dpi, int weight);
// Sets font on every child of parent.
void SetChildFonts(HWND parent, HFONT font);
// UTF-8 text as UTF-16 with CR LF line breaks, as statics and tooltips break lines.
std::wstring WideLines(const std::string& text);

// The width the text of hwnd takes in its font.
int TextWidth(HWND hwnd);

// The save dialog owned by owner: title, the file name proposed, the one kind
// of file (filter, e.g. L"CSV (*.csv)\0*.csv\0", and its extension); asks
// before overwriting. The path chosen, empty when cancelled.
std::string AskSaveFile(HWND owner, const std::string& title, const std::string& proposed,
                        const wchar_t* filter, const wchar_t* extension);

// Registers a window class of this process (once; again is no failure) with
// the program's icon when icon is set, and background as its brush (a
// COLOR_* + 1, or 0 for a window that paints every pixel). Raises on failure.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, int background, bool icon);

// The object a window was created for (the lpParam of CreateWindowExW), kept
// with the window from WM_NCCREATE on; null before it and once cleared.
template <typename T>
T* WindowObject(HWND hwnd, UINT msg, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The window procedure of a class whose windows each belong to a T: the
// messages go to T::HandleMessage while T::Handle() is the window.
template <typename T>
LRESULT CALLBACK ObjectWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  T* object = WindowObject<T>(hwnd, msg, lparam);
  if (!object || !object->Handle()) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return object->HandleMessage(msg, wparam, lparam);
}
