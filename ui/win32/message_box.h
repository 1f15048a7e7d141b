#pragma once
// The error and warning boxes: MessageBoxW's face and keys (a dialog with the
// icon, the text and OK; Enter, Esc and Alt+F4 close it), sized to its text
// as the text's own font measures it at the monitor's dpi, where Wine's
// MessageBoxW cuts long lines off at the right. Nothing here raises.

#include "ui/win32/win.h"

// As MessageBoxW for type MB_OK with MB_ICONERROR or MB_ICONWARNING: shows the
// box owned by owner (none: centred on the screen) and returns IDOK once it
// is closed.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
