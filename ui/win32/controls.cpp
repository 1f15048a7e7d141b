/*
 * Win32 helpers the windows are built from: creating a child control, making the form font at a
 * DPI and setting it on children, and converting text to UTF-16 with CR LF breaks. They also
 * measure a control's text, register window classes and run the save dialog. Child creation and
 * class registration raise through RaiseLastLogError on failure. The font face is chosen once per
 * process, and every MakeFont reuses it.
 */
#include "ui/win32/controls.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <vector>

#include "log/failure.h"
#include "platform/win32/utf.h"

namespace {

constexpr int kFontPoints = 9;

// Segoe UI, the face of Windows' own forms; where it is missing (Wine), Tahoma,
// which has a bold face of its own: a face the system only substitutes may be
// drawn without its weight, and "Пуск" would not be bold.
const wchar_t* FontFace() {
  // The static is initialised once, so the fonts are enumerated only at the first call.
  static const wchar_t* const face = [] {
    HDC dc = GetDC(nullptr);
    // When neither face is found, Segoe UI is still named and the system substitutes for it.
    const wchar_t* chosen = L"Segoe UI";
    for (const wchar_t* candidate : {L"Segoe UI", L"Tahoma"}) {
      LOGFONTW wanted{};
      wanted.lfCharSet = DEFAULT_CHARSET;
      // The zero-initialised struct keeps the terminator, since at most LF_FACESIZE - 1 characters
      // are copied.
      wcsncpy(wanted.lfFaceName, candidate, LF_FACESIZE - 1);
      bool found = false;
      EnumFontFamiliesExW(
          dc, &wanted,
          [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_param) {
            *reinterpret_cast<bool*>(found_param) = true;
            // Returning 0 stops the enumeration at the first font found, after the flag is set.
            return 0;
          },
          reinterpret_cast<LPARAM>(&found), 0);
      if (found) {
        chosen = candidate;
        break;
      }
    }
    ReleaseDC(nullptr, dc);
    return chosen;
  }();
  return face;
}

}  // namespace

HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
  // Made with zero size at the origin; the id is passed in the menu handle slot, which for a child
  // window is its control id.
  HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) RaiseLastLogError();
  return hwnd;
}

HFONT MakeFont(int dpi, int weight) {
  // A negative height asks for the character height in pixels: 9 pt at 96 dpi gives MulDiv(9, 96,
  // 72) = 12, so -12.
  HFONT font = CreateFontW(-MulDiv(kFontPoints, dpi, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FontFace());
  // Deleting a stock object does no harm, so the caller may delete this fallback too.
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void SetChildFonts(HWND parent, HFONT font) {
  // EnumChildWindows reaches every descendant, not only direct children; FALSE asks for no redraw.
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM f) {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), FALSE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
}

std::wstring WideLines(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : platform::win32::Wide(text)) {
    // A lone LF becomes CR LF.
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

int TextWidth(HWND hwnd) {
  // GetWindowTextW truncates to the buffer, so at most 127 characters are measured.
  wchar_t text[128] = {};
  const int length = GetWindowTextW(hwnd, text, static_cast<int>(std::size(text)));
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  // The previous font is selected back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

void RegisterWindowClass(const wchar_t* name, WNDPROC proc, int background, bool icon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  if (icon) {
    // Icon resource 1 of the executable, else the standard application icon.
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  }
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a COLOR_* value plus one, cast to a brush, as a system colour brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background));
  wc.lpszClassName = name;
  // A class already registered is no failure, so registering the same name again is fine.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) RaiseLastLogError();
}

std::string AskSaveFile(HWND owner, const std::string& title, const std::string& proposed,
                        const wchar_t* filter, const wchar_t* extension) {
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  const std::wstring name = platform::win32::Wide(proposed);
  // The proposed name is copied truncated so the last wide character stays a terminator.
  std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
  const std::wstring wide_title = platform::win32::Wide(title);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = wide_title.c_str();
  ofn.lpstrDefExt = extension;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Cancelling or a dialog error both give an empty path.
  if (!GetSaveFileNameW(&ofn)) return {};
  return platform::win32::Utf8(file.data());
}
