#pragma once
// A grid of text cells drawn by itself: column 0 fixed (shaded, never
// selected), the others the values. The user moves the selection with the
// arrow keys and cannot edit; the program sets the texts.

#include <functional>
#include <string>
#include <vector>

#include "ui/win32/win.h"

class TStringGrid {
 public:
  TStringGrid(int cols, int rows);
  ~TStringGrid();
  TStringGrid(const TStringGrid&) = delete;
  TStringGrid& operator=(const TStringGrid&) = delete;

  // Makes the control, a tab stop with a sunken edge, as child id of parent.
  void Create(HWND parent, int id);
  HWND Handle() const { return hwnd_; }
  // The grid that hwnd is, else null.
  static const TStringGrid* Of(HWND hwnd);

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // UTF-8 texts.
  const std::string& Cell(int col, int row) const;
  // Invalidates the cell; it shows at the next paint (Repaint forces one).
  void SetCell(int col, int row, const std::string& text);
  int ColWidth(int col) const { return col_widths_.at(col); }
  void SetColWidth(int col, int width);
  int RowHeight() const { return row_height_; }
  void SetRowHeight(int height);
  int ClientWidth() const;
  // What a cell keeps free left and right of its text.
  int TextPad() const;
  // Paints what is invalid now, before returning.
  void Repaint();
  // Numbers right-aligned: the cells below row 0 and right of column 0 (a
  // table with a row of column captions).
  void AlignValuesRight() { values_right_ = true; }
  // A row's cells in the warning colour, or back to normal.
  void MarkRow(int row, bool marked);
  bool Marked(int row) const { return marked_.at(row); }
  // The selected row of the value column.
  int Row() const { return row_; }

  // Called after every change of the control's size.
  std::function<void()> on_resize;
  // Called with the row of a double click.
  std::function<void(int row)> on_dbl_click;
  // Called with WM_CONTEXTMENU's point (screen coordinates; -1, -1 from the keyboard).
  std::function<void(LPARAM where)> on_context_menu;
  // Called at the end of every paint (tests watch the texts shown).
  std::function<void()> on_paint;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc) const;
  void Select(int row);

  HWND hwnd_ = nullptr;
  const int cols_;
  const int rows_;
  std::vector<std::string> texts_;  // row by row
  std::vector<int> col_widths_;
  std::vector<bool> marked_;
  int row_height_ = 24;
  bool values_right_ = false;
  int row_ = 0;
  HFONT font_ = nullptr;  // the parent's, not owned
};
