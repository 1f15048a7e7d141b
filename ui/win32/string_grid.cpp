/*
 * Implements the grid as a window of its own class, registered once. Create stores the object in
 * GWLP_USERDATA and then subclasses the window to WindowProc, which routes every message to
 * Handle. Texts, column widths, row marks and the selected row live in the object. Each setter
 * stores its value and invalidates the whole client, and the next WM_PAINT redraws every cell
 * through Paint. Keys and clicks only move the selection, while the on_ callbacks let the owner
 * react to resizing, double clicks, context menus and painting.
 */
#include "ui/win32/string_grid.h"

#include <algorithm>
#include <string_view>

#include "log/failure.h"
#include "platform/win32/utf.h"

namespace {

const wchar_t kClassName[] = L"KrtStringGrid";
// The warning colour of a marked row.
constexpr COLORREF kMarkColour = RGB(255, 214, 120);

void RegisterGridClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window before any message of ours
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  if (!atom) RaiseLastLogError();
}

void Fill(HDC dc, const RECT& rect, int color) {
  FillRect(dc, &rect, GetSysColorBrush(color));
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

// Cell (col, row) lives at index row * cols + col, so with 2 columns cell (1, 3) is index 7. Every
// column starts 64 pixels wide.
TStringGrid::TStringGrid(int cols, int rows)
    : cols_(cols),
      rows_(rows),
      texts_(static_cast<size_t>(cols * rows)),
      col_widths_(cols, 64),
      marked_(rows, false) {}

TStringGrid::~TStringGrid() {
  // With the pointer cleared, WindowProc passes later messages to DefWindowProcW instead of
  // reaching a destroyed object.
  if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

void TStringGrid::Create(HWND parent, int id) {
  RegisterGridClass();
  hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                          0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) RaiseLastLogError();
  // The object is stored before the procedure is replaced, so WindowProc always finds it. Messages
  // sent during CreateWindowExW went to DefWindowProcW.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

const TStringGrid* TStringGrid::Of(HWND hwnd) {
  wchar_t name[32] = {};
  // Checking the class first keeps the user data of other windows from being read as a grid.
  if (!GetClassNameW(hwnd, name, 32) || std::wstring_view(name) != kClassName) return nullptr;
  return reinterpret_cast<const TStringGrid*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

int TStringGrid::TextPad() const {
  // The pad grows with the row height: 2 pixels up to a height of 41, 3 from 42.
  return std::max(2, row_height_ / 14);
}

const std::string& TStringGrid::Cell(int col, int row) const {
  // at() throws std::out_of_range when the index falls past the last cell.
  return texts_.at(static_cast<size_t>(row * cols_ + col));
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  texts_.at(static_cast<size_t>(row * cols_ + col)) = text;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TStringGrid::MarkRow(int row, bool marked) {
  marked_.at(row) = marked;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TStringGrid::SetColWidth(int col, int width) {
  col_widths_.at(col) = std::max(width, 0);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TStringGrid::SetRowHeight(int height) {
  // Heights below 1 are stored as 1, which also keeps the divisions by row_height_ in the mouse
  // handlers away from zero.
  row_height_ = std::max(height, 1);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

int TStringGrid::ClientWidth() const {
  RECT rect{};
  GetClientRect(hwnd_, &rect);
  return rect.right - rect.left;
}

void TStringGrid::Repaint() {
  // UpdateWindow paints at once if anything is invalid. This lets texts set during a long exchange
  // on the window's thread show before it ends.
  UpdateWindow(hwnd_);
}

void TStringGrid::Select(int row) {
  // Clamped, so Up on row 0 or Down on the last row leaves the selection where it is.
  row_ = std::clamp(row, 0, rows_ - 1);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK TStringGrid::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* grid = reinterpret_cast<TStringGrid*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!grid) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return grid->Handle(msg, wparam, lparam);
}

LRESULT TStringGrid::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wparam);
      // The low word of lparam is WM_SETFONT's redraw flag.
      if (LOWORD(lparam)) InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      if (on_resize) on_resize();
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // The arrows move the selection; Tab and Enter stay the dialog's.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wparam == VK_UP) Select(row_ - 1);
      if (wparam == VK_DOWN) Select(row_ + 1);
      if (wparam == VK_HOME) Select(0);
      if (wparam == VK_END) Select(rows_ - 1);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd_);
      // A click in column 0 only takes the focus. The point's coordinates are signed 16-bit
      // values, and a click below the last row selects the last row through Select's clamp.
      if (static_cast<short>(LOWORD(lparam)) >= col_widths_[0])
        Select(static_cast<short>(HIWORD(lparam)) / row_height_);
      return 0;
    case WM_LBUTTONDBLCLK: {
      const int row = static_cast<short>(HIWORD(lparam)) / row_height_;
      // Unlike a single click, a double click outside the rows is not clamped but ignored; column
      // 0 counts.
      if (on_dbl_click && row >= 0 && row < rows_) on_dbl_click(row);
      return 0;
    }
    case WM_CONTEXTMENU:
      // Without a handler, the default processing passes the message on to the parent.
      if (!on_context_menu) return DefWindowProcW(hwnd_, msg, wparam, lparam);
      on_context_menu(lparam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The selection is highlighted only while the grid has the focus, so a change of focus needs
      // a repaint.
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      // on_paint runs after EndPaint, when the cells are already on the screen.
      if (on_paint) on_paint();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, msg, wparam, lparam);
  }
}

void TStringGrid::Paint(HDC dc) const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  Fill(dc, client, COLOR_WINDOW);
  HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  const int pad = TextPad();
  const bool focused = GetFocus() == hwnd_;
  // The pen and brush are made for each paint and deleted at the end, after the pen has been
  // deselected.
  HBRUSH mark_brush = CreateSolidBrush(kMarkColour);
  for (int row = 0; row < rows_; ++row) {
    int left = 0;
    const int top = row * row_height_;
    for (int col = 0; col < cols_; ++col) {
      const RECT cell{left, top, left + col_widths_[col], top + row_height_};
      const bool selected = col > 0 && row == row_;
      int text_color = COLOR_WINDOWTEXT;
      // The highlight takes precedence over a mark, and a mark over column 0's shade. Other cells
      // keep the window colour filled at the start.
      if (selected && focused) {
        Fill(dc, cell, COLOR_HIGHLIGHT);
        text_color = COLOR_HIGHLIGHTTEXT;
      } else if (marked_[row]) {
        FillRect(dc, &cell, mark_brush);
      } else if (col == 0) {
        Fill(dc, cell, COLOR_BTNFACE);
      }
      SetTextColor(dc, GetSysColor(text_color));
      // The text stays off the cell's last pixel row, where the bottom line is drawn, and the pad
      // keeps it off the vertical lines.
      RECT text_rect{cell.left + pad, cell.top, cell.right - pad, cell.bottom - 1};
      const std::wstring text = platform::win32::Wide(Cell(col, row));
      // Row 0 and column 0 stay left-aligned as captions.
      const UINT align = values_right_ && row > 0 && col > 0 ? DT_RIGHT : DT_LEFT;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &text_rect,
                align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      if (selected && focused) {
        RECT focus = cell;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(dc, &focus);
      }
      // Each cell draws its lines in its own last column and row of pixels. For example, a 64-wide
      // cell at left 0 draws at x 63, and the next cell starts at 64.
      Line(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom);
      Line(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
      left = cell.right;
    }
  }
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  DeleteObject(mark_brush);
  SelectObject(dc, old_font);
}
