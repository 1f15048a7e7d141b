#pragma once
// A spin edit: an edit of digits with an up-down control as its buddy. It
// holds a whole number within its range: a value set outside it, by the
// program or typed by the user, is stored as the nearer bound.

#include <string>

#include "ui/win32/win.h"

class TSpinEdit {
 public:
  TSpinEdit(int min, int max) : min_(min), max_(max) {}

  // Makes the edit (id, a tab stop) and its up-down (no tab stop) in parent.
  void Create(HWND parent, int id);
  // Places the pair: the up-down takes its width from the right of rect.
  void SetBounds(int left, int top, int width, int height);

  HWND Edit() const { return edit_; }
  HWND UpDown() const { return up_down_; }

  // The edit's text as a number brought within the range; the minimum for a
  // text without digits.
  int Value() const;
  void SetValue(int value);
  // Shows the stored value in place of what was typed (the edit loses focus).
  void Normalize() { SetValue(Value()); }

  // The whole number of a text of decimal digits, saturated; -1 for any other text.
  static long long DigitsValue(const std::wstring& text);

 private:
  HWND edit_ = nullptr;
  HWND up_down_ = nullptr;
  const int min_;
  const int max_;
};
