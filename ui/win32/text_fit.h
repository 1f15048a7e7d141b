#pragma once
// What the text of each visible control of a window takes beside the room the
// control gives it, for app/window/text_fit.h to judge: statics (broken into
// lines at their width, as they draw), push buttons, check and radio boxes,
// group boxes' titles, the items of header controls (a list view's column
// captions), the cells of the window's grids (TStringGrid), and the titles of
// its menu bar (which must keep to one row). Each text is measured in the font
// its control draws with (WM_GETFONT). Nothing here can fail.

#include <vector>

#include "app/window/text_fit.h"
#include "ui/win32/win.h"

// The child windows of window, at any depth, and its menu bar.
std::vector<TTextExtent> MeasureTexts(HWND window);
