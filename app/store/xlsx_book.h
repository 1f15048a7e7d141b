#pragma once
// A workbook for the office, written row by row in constant memory: rows go
// to disk as they come, so a sheet of any length costs the same few megabytes.
// Each sheet is a table of typed columns: its header bold, frozen and
// filtered, each column as wide as its longest text (within a bound), and it
// prints: landscape on A4, one page wide, the header on every page, grid
// lines, every cell one character in from its side (numbers and dates to the
// right, texts to the left) so neighbours never run together.
//
// Cells come as texts and take their column's type; a text that is no such
// value (a date that does not exist, "nan", a hand's edit) stays text. Every
// text becomes one a workbook may hold: bytes that are no UTF-8 become U+FFFD,
// control characters other than tab and line breaks are dropped, a text longer
// than a cell holds is cut with "…"; Notes() says so, once per kind. A sheet
// beyond its limits (rows, columns) is refused, never wrapped or cut short.
//
// The file is a TOutputFile: failures raise Exception (kFile, logged), what
// with the path and the reason in its fields, and leave what was at the path as it was; the
// library's own messages never reach stderr.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/store/cell_text.h"

// A sheet's limits, the header row included.
inline constexpr size_t kMaxRows = 1048576;
inline constexpr size_t kMaxColumns = 16384;

enum class CellKind { kText, kDateTime, kInteger, kDecimal3, kDecimal1 };

struct TXlsxColumn {
  std::string caption;
  CellKind kind = CellKind::kText;
};

struct lxw_worksheet;
class TXlsxSheet;

class TXlsxBook {
 public:
  // what: the failure's text with the path and the reason as its {} fields,
  // "Журнал наладки не сохранён: {}: {}".
  TXlsxBook(const std::string& path, const std::string& what);
  ~TXlsxBook();
  TXlsxBook(const TXlsxBook&) = delete;
  TXlsxBook& operator=(const TXlsxBook&) = delete;

  // A new sheet with its header row written. Rows of one sheet go in order;
  // sheets may take turns.
  TXlsxSheet& AddSheet(const std::string& name, const std::vector<TXlsxColumn>& columns);
  // Writes the workbook and puts it at the path. Nothing more may be added.
  void Close();
  // Raises the failure of this workbook for a reason of the caller's.
  [[noreturn]] void Fail(const std::string& reason);
  // What had to change in the cells, one sentence per kind, the first cell named.
  // In Russian, as the log keeps them; shown: in the run's language, for the user.
  std::vector<std::string> Notes(bool shown = false) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class TXlsxSheet {
 public:
  // Appends a row. Cells beyond the columns are texts; a row that would be
  // past the sheet's last row or column fails the workbook.
  void AddRow(const std::vector<std::string>& cells);
  // Rows written, the header included.
  size_t Rows() const { return rows_; }

 private:
  friend class TXlsxBook;
  TXlsxSheet(TXlsxBook::Impl& book, lxw_worksheet* sheet, const std::vector<TXlsxColumn>& columns);
  void Finish();

  TXlsxBook::Impl& book_;
  lxw_worksheet* sheet_;
  std::vector<CellKind> kinds_;
  std::vector<size_t> widths_;
  size_t rows_ = 0;
};
