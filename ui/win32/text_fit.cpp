#include "ui/win32/text_fit.h"

#include <algorithm>
#include <string>

#include "platform/win32/utf.h"
#include "ui/win32/string_grid.h"

namespace {

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The control's class and id, which name it in a report.
std::string Name(HWND hwnd) {
  return platform::win32::Utf8(ClassOf(hwnd)) + " #" + std::to_string(GetDlgCtrlID(hwnd));
}

// A device context of hwnd with the font hwnd draws with, for measuring.
class TMeasureDc {
 public:
  explicit TMeasureDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // No font set: the control draws with the system's.
    old_ = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
  }
  ~TMeasureDc() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  TMeasureDc(const TMeasureDc&) = delete;
  TMeasureDc& operator=(const TMeasureDc&) = delete;

  // What text takes drawn with flags (DrawText's); broken at width when they break lines.
  SIZE Extent(const std::wstring& text, UINT flags, int width = 0) const {
    RECT rect{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect, flags | DT_CALCRECT);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  // Half the width of a digit: the gap Windows leaves between a check box's box and its text.
  int HalfDigit() const {
    int width = 0;
    GetCharWidth32W(dc_, L'0', L'0', &width);
    return width / 2;
  }
  int AverageCharWidth() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    return metrics.tmAveCharWidth;
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

TTextExtent Extent(std::string name, const std::wstring& text, SIZE size, int width, int height) {
  TTextExtent e;
  e.name = std::move(name);
  e.text = platform::win32::Utf8(text);
  e.text_width = size.cx;
  e.text_height = size.cy;
  e.width = width;
  e.height = height;
  return e;
}

RECT ClientOf(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return client;
}

void MeasureStatic(HWND hwnd, std::vector<TTextExtent>& out) {
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  const bool breaks = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  if (!breaks && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) return;  // a picture or a frame
  const std::wstring text = TextOf(hwnd);
  if (text.empty()) return;
  const RECT client = ClientOf(hwnd);
  const UINT flags = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                     (breaks ? DT_WORDBREAK : DT_SINGLELINE);
  out.push_back(Extent(Name(hwnd), text, TMeasureDc(hwnd).Extent(text, flags, client.right),
                       client.right, client.bottom));
}

void MeasureButton(HWND hwnd, std::vector<TTextExtent>& out) {
  const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  const std::wstring text = TextOf(hwnd);
  if (text.empty()) return;
  const RECT client = ClientOf(hwnd);
  const TMeasureDc dc(hwnd);
  TTextExtent e =
      Extent(Name(hwnd), text, dc.Extent(text, DT_SINGLELINE), client.right, client.bottom);
  switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
      // The raised edge, the focus rectangle's pixel inside it, and the text's margins.
      RECT margin{};
      if (!SendMessageW(hwnd, BCM_GETTEXTMARGIN, 0, reinterpret_cast<LPARAM>(&margin))) margin = {};
      e.chrome_width =
          2 * (GetSystemMetrics(SM_CXEDGE) + 1) + std::max<LONG>(margin.left + margin.right, 0);
      e.chrome_height = 2 * GetSystemMetrics(SM_CYEDGE);
      break;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      // The box and its gap to the text.
      e.chrome_width = GetSystemMetrics(SM_CXMENUCHECK) + dc.HalfDigit();
      break;
    case BS_GROUPBOX:
      // The frame's indent of the title on either side.
      e.chrome_width = 2 * dc.AverageCharWidth();
      break;
    default:
      return;  // drawn by its owner
  }
  out.push_back(e);
}

void MeasureHeader(HWND hwnd, std::vector<TTextExtent>& out) {
  const RECT client = ClientOf(hwnd);
  const TMeasureDc dc(hwnd);
  int margin = static_cast<int>(SendMessageW(hwnd, HDM_GETBITMAPMARGIN, 0, 0));
  if (margin <= 0) margin = 3 * GetSystemMetrics(SM_CXEDGE);
  const int count = static_cast<int>(SendMessageW(hwnd, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 256;
    RECT rect{};
    if (!SendMessageW(hwnd, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item)) ||
        !SendMessageW(hwnd, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)) || !buffer[0])
      continue;
    // A column past the visible end scrolls into view; it is not cut.
    if (rect.left >= client.right) continue;
    const int shown = std::min(rect.right, client.right) - std::max<LONG>(rect.left, 0);
    TTextExtent e =
        Extent(Name(GetParent(hwnd)) + " column " + std::to_string(i), buffer,
               dc.Extent(buffer, DT_SINGLELINE | DT_NOPREFIX), shown, rect.bottom - rect.top);
    e.chrome_width = 2 * margin;
    out.push_back(e);
  }
}

void MeasureGrid(const TStringGrid& grid, std::vector<TTextExtent>& out) {
  const TMeasureDc dc(grid.Handle());
  for (int row = 0; row < grid.RowCount(); ++row)
    for (int col = 0; col < grid.ColCount(); ++col) {
      const std::wstring text = platform::win32::Wide(grid.Cell(col, row));
      if (text.empty()) continue;
      TTextExtent e = Extent(
          Name(grid.Handle()) + " (" + std::to_string(row) + ", " + std::to_string(col) + ")", text,
          dc.Extent(text, DT_SINGLELINE | DT_NOPREFIX), grid.ColWidth(col), grid.RowHeight());
      // Its pad on either side, and the line closing the cell on the right and at the bottom.
      e.chrome_width = 2 * grid.TextPad() + 1;
      e.chrome_height = 1;
      out.push_back(e);
    }
}

// The layout counts one row of menu titles: a title the bar wraps onto a second is cut.
void MeasureMenuBar(HWND window, std::vector<TTextExtent>& out) {
  HMENU menu = GetMenu(window);
  if (!menu) return;
  RECT first{};
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    RECT rect{};
    if (!GetMenuItemRect(window, menu, static_cast<UINT>(i), &rect)) continue;
    if (i == 0) first = rect;
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const int width = rect.right - rect.left;
    out.push_back(
        Extent("MenuBar", text, {width, rect.bottom - first.top}, width, first.bottom - first.top));
  }
}

BOOL CALLBACK MeasureChild(HWND hwnd, LPARAM found) {
  auto& out = *reinterpret_cast<std::vector<TTextExtent>*>(found);
  if (!IsWindowVisible(hwnd)) return TRUE;
  const std::wstring cls = ClassOf(hwnd);
  if (_wcsicmp(cls.c_str(), WC_STATICW) == 0)
    MeasureStatic(hwnd, out);
  else if (_wcsicmp(cls.c_str(), WC_BUTTONW) == 0)
    MeasureButton(hwnd, out);
  else if (_wcsicmp(cls.c_str(), WC_HEADERW) == 0)
    MeasureHeader(hwnd, out);
  else if (const TStringGrid* grid = TStringGrid::Of(hwnd))
    MeasureGrid(*grid, out);
  return TRUE;
}

}  // namespace

std::vector<TTextExtent> MeasureTexts(HWND window) {
  std::vector<TTextExtent> out;
  MeasureMenuBar(window, out);
  EnumChildWindows(window, MeasureChild, reinterpret_cast<LPARAM>(&out));
  return out;
}
