#pragma once
// What the text of each visible control of a Qt window takes beside the room
// the control gives it, for app/window/text_fit.h to judge: labels, push
// buttons, check and radio boxes, group boxes' titles, the sections of table
// and tree headers, the cells of tables, and the titles of the menu bar. Drop-
// down menus and tooltips size themselves and are left out. Nothing here can fail.

#include <vector>

#include "app/window/text_fit.h"

class QWidget;

// window and every widget in it.
std::vector<TTextExtent> MeasureTexts(const QWidget& window);
