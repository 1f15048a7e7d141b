/*
 * Builds the spin edit from two sibling children of parent: an edit, and an up-down bound to it as
 * buddy with its range set to the stored bounds. Value parses the edit's text through DigitsValue
 * and clamps it. SetValue clamps, moves the up-down, and rewrites the edit only when its text
 * differs.
 */
#include "ui/win32/spin_edit.h"

#include <algorithm>
#include <string>

#include "log/failure.h"

namespace {

HWND MakeChild(DWORD ex_style, const wchar_t* cls, DWORD style, HWND parent, int id) {
  HWND hwnd = CreateWindowExW(ex_style, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) RaiseLastLogError();
  return hwnd;
}

}  // namespace

void TSpinEdit::Create(HWND parent, int id) {
  edit_ =
      MakeChild(WS_EX_CLIENTEDGE, WC_EDITW, WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, parent, id);
  // Nine characters at most, so even a text of all nines stays below 10^9 and fits in an int.
  SendMessageW(edit_, EM_SETLIMITTEXT, 9, 0);
  // Not a tab stop: the arrows of the edit drive it (UDS_ARROWKEYS).
  up_down_ = MakeChild(0, UPDOWN_CLASSW,
                       UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT | UDS_HOTTRACK, parent, 0);
  SendMessageW(up_down_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
  SendMessageW(up_down_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SetValue(min_);
}

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
  // The arrows are the scroll-bar width scaled by height over 23, at most half the pair. With
  // SM_CXVSCROLL 17 and height 46 this gives 34, or 20 if the width is 40.
  const int arrows = std::min(GetSystemMetrics(SM_CXVSCROLL) * height / 23, width / 2);
  MoveWindow(edit_, left, top, width - arrows, height, TRUE);
  MoveWindow(up_down_, left + width - arrows, top, arrows, height, TRUE);
}

long long TSpinEdit::DigitsValue(const std::wstring& text) {
  if (text.empty()) return -1;
  long long value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return -1;
    // Saturating at 2^40 keeps a long run of digits from overflowing; Value clamps any such number
    // to max_.
    value = std::min(value * 10 + (c - L'0'), 1LL << 40);
  }
  return value;
}

int TSpinEdit::Value() const {
  wchar_t buffer[32] = {};
  GetWindowTextW(edit_, buffer, static_cast<int>(std::size(buffer)));
  const long long value = DigitsValue(buffer);
  if (value < 0) return min_;
  return static_cast<int>(std::clamp<long long>(value, min_, max_));
}

void TSpinEdit::SetValue(int value) {
  value = std::clamp(value, min_, max_);
  SendMessageW(up_down_, UDM_SETPOS32, 0, value);
  const std::wstring text = std::to_wstring(value);
  wchar_t shown[32] = {};
  GetWindowTextW(edit_, shown, static_cast<int>(std::size(shown)));
  // An unchanged text is not set again, so the edit sends no change notification for it.
  if (text != shown) SetWindowTextW(edit_, text.c_str());
}
