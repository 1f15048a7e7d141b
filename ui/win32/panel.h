#pragma once
// The panel that fills the window and holds every control: a plain child
// window that hands its controls' notifications up to the window.

#include "ui/win32/win.h"

// A visible panel in parent (a control parent for the dialog keys), without border.
HWND CreatePanel(HWND parent);
