#pragma once
// The main window's layout, read by every toolkit: each component's kind,
// place and size at 96 dots per inch (from the panel's top left corner), its
// text (looked up in the language of the run where it is shown: form_fit.h),
// and the tab order. A toolkit scales the rectangles to its screen and
// lets labels and the check box grow to their text; nothing here can fail.

#include <array>
#include <span>

#include "app/text/tr.h"
#include "app/text/value_text.h"

enum class TComponent {
  kLabel1,
  kPortSpinEdit,
  kLabel2,
  kAddrSpinEdit,
  kUseAddrCheckBox,
  kStartButton,
  kLabel3,
  kDispButton,
  kTempButton,
  kVerButton,
  kSNButton,
  kAddrButton,
  kDataStringGrid,
};

enum class TComponentKind { kLabel, kSpinEdit, kCheckBox, kButton, kGrid };

struct TComponentLayout {
  TComponent component;
  TComponentKind kind;
  const char* name;  // the object's name
  int left, top, width, height;
  const char* text;  // caption; empty for none
};

inline constexpr const char* kFormCaption = N_("Настройка датчика перемещения KRT-N56");
// Appended to the caption while every port leads to the built-in sensor.
inline constexpr const char* kDemoCaptionSuffix = N_(" — демо");
inline constexpr int kFormClientWidth = 419;
inline constexpr int kFormClientHeight = 371;

// Beside the stored layout, under its controls: the status line (word-wrapped,
// the whole text also as its tip). The window's client area grows by its
// height; a menu bar, where the toolkit draws one inside the window, comes
// above the panel and adds its own.
inline constexpr const char* kStatusLineName = "StatusLine";
inline constexpr int kStatusLeft = 16;
inline constexpr int kStatusTop = kFormClientHeight - 8;
inline constexpr int kStatusWidth = kFormClientWidth - 2 * kStatusLeft;
inline constexpr int kStatusHeight = 48;
inline constexpr int kWindowClientHeight = kFormClientHeight + kStatusHeight;

// Spin edits hold whole numbers within this range.
inline constexpr int kSpinLow = 1;
inline constexpr int kSpinHigh = 255;
// The hint of the address spin edit: the keys that change it.
inline constexpr const char* kAddrHint = "M +\r\nN -";

// The grid: row height, the widths stored with the layout, and column 0's
// width as the window sets it at creation (column 1 fills the rest).
inline constexpr int kGridRowHeight = 28;
inline constexpr int kGridStoredWidths[2] = {109, 64};
inline constexpr int kGridColumn0Width = 100;

inline constexpr std::array<TComponentLayout, 13> kFormLayout = {{
    {TComponent::kLabel1, TComponentKind::kLabel, "Label1", 17, 24, 28, 15, N_("Порт")},
    {TComponent::kPortSpinEdit, TComponentKind::kSpinEdit, "PortSpinEdit", 53, 20, 60, 23, ""},
    {TComponent::kLabel2, TComponentKind::kLabel, "Label2", 156, 24, 33, 15, N_("Адрес")},
    {TComponent::kAddrSpinEdit, TComponentKind::kSpinEdit, "AddrSpinEdit", 197, 20, 60, 23, ""},
    {TComponent::kUseAddrCheckBox, TComponentKind::kCheckBox, "UseAddrCheckBox", 17, 60, 190, 19,
     N_("Использовать адрес (иначе - 0)")},
    {TComponent::kStartButton, TComponentKind::kButton, "StartButton", 16, 108, 384, 25,
     N_("Пуск")},
    {TComponent::kLabel3, TComponentKind::kLabel, "Label3", 149, 156, 103, 15,
     N_("Данные с прибора")},
    {TComponent::kDispButton, TComponentKind::kButton, "DispButton", 17, 184, 115, 25,
     N_("Перемещение")},
    {TComponent::kTempButton, TComponentKind::kButton, "TempButton", 17, 212, 115, 25,
     N_("Температура")},
    {TComponent::kVerButton, TComponentKind::kButton, "VerButton", 17, 240, 115, 25, N_("Версия")},
    {TComponent::kSNButton, TComponentKind::kButton, "SNButton", 17, 268, 115, 25,
     N_("Серийный номер")},
    {TComponent::kAddrButton, TComponentKind::kButton, "AddrButton", 17, 324, 115, 25, N_("Адрес")},
    {TComponent::kDataStringGrid, TComponentKind::kGrid, "DataStringGrid", 149, 180, 252, 172, ""},
}};

inline constexpr std::array<TComponent, 10> kFormTabOrder = {
    TComponent::kStartButton,     TComponent::kDispButton,   TComponent::kTempButton,
    TComponent::kVerButton,       TComponent::kSNButton,     TComponent::kAddrButton,
    TComponent::kDataStringGrid,  TComponent::kPortSpinEdit, TComponent::kAddrSpinEdit,
    TComponent::kUseAddrCheckBox,
};

// The row of the table for component (the table is in enum order).
constexpr const TComponentLayout& LayoutOf(TComponent component) {
  return kFormLayout[static_cast<size_t>(component)];
}
static_assert([] {
  for (size_t i = 0; i < kFormLayout.size(); ++i)
    if (static_cast<size_t>(kFormLayout[i].component) != i) return false;
  return true;
}());
