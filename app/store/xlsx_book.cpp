/*
 * Writes an .xlsx workbook through libxlsxwriter in constant-memory mode, into the file a
 * TOutputFile made, by the name LibraryName() gives. Impl owns the library's workbook, one format
 * per header kind and per CellKind, the sheets, and the first cells whose text had to change. Each
 * TXlsxSheet refers back to Impl and writes its rows straight to the library, choosing date,
 * number or text by column. Close() comes last: it lays out every sheet, closes the workbook,
 * turns library errors into failures, then commits.
 */
#include "app/store/xlsx_book.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "app/store/output_file.h"
#include "app/text/tr.h"
#include "platform/os_error.h"
#include "platform/std_streams.h"

namespace {

// Wider columns would squeeze a printed page that must hold them all.
constexpr size_t kMaxColumnWidth = 60;

// The whole text must be one finite number: "12.5" gives 12.5, while "12.5 " or "nan" give none
// (from_chars takes "nan", isfinite refuses it); in an integer column "12.5" gives none as well,
// since it differs from its truncation.
std::optional<double> Number(const std::string& text, bool integer) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  if (integer && value != std::trunc(value)) return std::nullopt;
  return value;
}

bool LeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "2026-12-17 09:05:03", a moment that exists, in the years a workbook counts.
std::optional<lxw_datetime> DateTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The fixed length of 19 and exactly six fields matched mean nothing trails the seconds; a
  // trailing byte would make the count 7.
  if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month,
                                       &day, &hour, &minute, &second, &tail) != 6)
    return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return std::nullopt;
  // February gains a day in leap years: 2024-02-29 passes, 2023-02-29 and 2100-02-29 do not.
  if (day > kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0)) return std::nullopt;
  lxw_datetime t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.min = minute;
  t.sec = second;
  return t;
}

// Row and column count from zero: (0, 0) is "A1", (2, 1) is "B3".
std::string CellName(size_t row, size_t col) {
  char name[LXW_MAX_CELL_NAME_LENGTH];
  lxw_rowcol_to_cell(name, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col));
  return name;
}

}  // namespace

struct TXlsxBook::Impl {
  // The library says its failures on stderr, in English, beside ours.
  const platform::TQuietStderr quiet;
  TOutputFile out;
  lxw_workbook* book = nullptr;
  std::vector<std::unique_ptr<TXlsxSheet>> sheets;
  lxw_format* header[2] = {};           // text, number
  lxw_format* cell[5] = {};             // by CellKind
  std::string bad_utf8_cell, cut_cell;  // the first of each, to be named

  Impl(const std::string& path, const std::string& what) : out(path, what) {
    const std::string name = out.LibraryName();
    lxw_workbook_options options{};
    // Constant memory keeps only the current row of each sheet, which is why a sheet's rows must
    // come in order.
    options.constant_memory = LXW_TRUE;
    book = workbook_new_opt(name.c_str(), &options);
    if (!book) out.Fail("нет памяти");
    for (int numeric = 0; numeric < 2; ++numeric) {
      header[numeric] = Format(nullptr, numeric != 0);
      format_set_bold(header[numeric]);
    }
    // Indexed by CellKind: text gets no number format, then date-time, integer, three and one
    // decimals; every kind but text aligns right.
    const char* number_formats[] = {nullptr, "yyyy-mm-dd hh:mm:ss", "0", "0.000", "0.0"};
    for (size_t kind = 0; kind < std::size(cell); ++kind)
      cell[kind] = Format(number_formats[kind], kind != 0);
  }
  // Unfinished: closing would write the file, whose name may be another's by now.
  ~Impl() {
    if (book) lxw_workbook_free(book);
  }

  lxw_format* Format(const char* number_format, bool numeric) {
    lxw_format* format = workbook_add_format(book);
    if (number_format) format_set_num_format(format, number_format);
    format_set_align(format, numeric ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    format_set_indent(format, 1);
    return format;
  }

  [[noreturn]] void Fail(lxw_error error) {
    out.Fail(std::string("ошибка libxlsxwriter: ") + lxw_strerror(error));
  }

  std::string Text(const std::string& raw, size_t row, size_t col) {
    TCellTextChanges changes;
    std::string text = CellText(raw, changes);
    // Only the first cell of each kind is kept, such as "C7", for Notes() to name.
    if (changes.bad_utf8 && bad_utf8_cell.empty()) bad_utf8_cell = CellName(row, col);
    if (changes.cut && cut_cell.empty()) cut_cell = CellName(row, col);
    return text;
  }
};

TXlsxSheet::TXlsxSheet(TXlsxBook::Impl& book, lxw_worksheet* sheet,
                       const std::vector<TXlsxColumn>& columns)
    : book_(book), sheet_(sheet) {
  std::vector<std::string> captions;
  for (const TXlsxColumn& column : columns) {
    kinds_.push_back(column.kind);
    captions.push_back(column.caption);
  }
  AddRow(captions);
}

void TXlsxSheet::AddRow(const std::vector<std::string>& cells) {
  static_assert(kMaxRows == LXW_ROW_MAX && kMaxColumns == LXW_COL_MAX);
  // rows_ counts the header, so a sheet fails on its 1048577th row.
  if (rows_ >= kMaxRows)
    book_.out.Fail("строк больше, чем вмещает лист (" + std::to_string(kMaxRows) + ")");
  if (cells.size() > kMaxColumns)
    book_.out.Fail("строка " + std::to_string(rows_ + 1) + ": столбцов больше, чем вмещает лист (" +
                   std::to_string(kMaxColumns) + ")");
  // widths_ grows to the longest row seen, so a row wider than the header still gets its extra
  // columns sized.
  if (widths_.size() < cells.size()) widths_.resize(cells.size(), 0);
  const auto row = static_cast<lxw_row_t>(rows_);
  for (size_t c = 0; c < cells.size(); ++c) {
    const CellKind kind = c < kinds_.size() ? kinds_[c] : CellKind::kText;
    const auto col = static_cast<lxw_col_t>(c);
    const std::string text = book_.Text(cells[c], rows_, c);
    widths_[c] = std::max(widths_[c], TextWidth(text));
    if (text.empty()) continue;
    lxw_error error = LXW_NO_ERROR;
    const bool numeric = kind != CellKind::kText;
    // The header row takes the bold formats whatever its column's kind; only the alignment follows
    // whether the column is numeric.
    if (rows_ == 0) {
      error = worksheet_write_string(sheet_, row, col, text.c_str(), book_.header[numeric]);
    } else if (auto time = kind == CellKind::kDateTime ? DateTime(text) : std::nullopt) {
      error = worksheet_write_datetime(sheet_, row, col, &*time, book_.cell[size_t(kind)]);
    } else if (auto number = numeric && kind != CellKind::kDateTime
                                 ? Number(text, kind == CellKind::kInteger)
                                 : std::nullopt) {
      error = worksheet_write_number(sheet_, row, col, *number, book_.cell[size_t(kind)]);
    } else {
      // Text, or a value a hand has changed into something else: kept as it is.
      error = worksheet_write_string(sheet_, row, col, text.c_str(), book_.cell[0]);
    }
    // Fail never returns, so rows_ is not raised for a row the library refused.
    if (error != LXW_NO_ERROR) book_.Fail(error);
  }
  ++rows_;
}

void TXlsxSheet::Finish() {
  // Every header column is sized even if no row filled it, and so is any column a longer row
  // added.
  const size_t columns = std::max(widths_.size(), kinds_.size());
  widths_.resize(columns, 0);
  // Each column is its longest text plus two characters, capped at 60: a longest text of 10 gives
  // 12, one of 80 gives 60.
  for (size_t c = 0; c < columns; ++c)
    worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         static_cast<double>(std::min(widths_[c] + 2, kMaxColumnWidth)), nullptr);
  // Freezes below row 0 so the header stays in view while scrolling.
  worksheet_freeze_panes(sheet_, 1, 0);
  // The filter spans the header to the last row written; rows_ is at least 1 because the
  // constructor wrote the header.
  if (columns > 0)
    worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(rows_ - 1),
                         static_cast<lxw_col_t>(columns - 1));
  worksheet_set_landscape(sheet_);
  worksheet_set_paper(sheet_, 9);  // A4
  // One page wide and, with 0, as many pages tall as the rows need.
  worksheet_fit_to_pages(sheet_, 1, 0);
  worksheet_repeat_rows(sheet_, 0, 0);
  worksheet_gridlines(sheet_, LXW_SHOW_ALL_GRIDLINES);
}

TXlsxBook::TXlsxBook(const std::string& path, const std::string& what)
    : impl_(std::make_unique<Impl>(path, what)) {}

TXlsxBook::~TXlsxBook() = default;

TXlsxSheet& TXlsxBook::AddSheet(const std::string& name, const std::vector<TXlsxColumn>& columns) {
  lxw_worksheet* sheet = workbook_add_worksheet(impl_->book, name.c_str());
  if (!sheet) impl_->out.Fail("лист «" + name + "» не создан");
  impl_->sheets.push_back(std::unique_ptr<TXlsxSheet>(new TXlsxSheet(*impl_, sheet, columns)));
  return *impl_->sheets.back();
}

void TXlsxBook::Close() {
  for (const auto& sheet : impl_->sheets) sheet->Finish();
  // The system error is cleared first so that a code left from earlier is not blamed for the
  // library's failure.
  platform::SetLastError(0);
  // workbook_close frees the workbook, so the pointer is cleared here and ~Impl does not free it
  // again.
  const lxw_error error = workbook_close(std::exchange(impl_->book, nullptr));
  const int os_error = platform::LastError();
  // A file the library could not make, write or read: the system's words say why.
  static const lxw_error kFileErrors[] = {
      LXW_ERROR_CREATING_XLSX_FILE, LXW_ERROR_CREATING_TMPFILE, LXW_ERROR_READING_TMPFILE,
      LXW_ERROR_ZIP_FILE_OPERATION, LXW_ERROR_ZIP_FILE_ADD,     LXW_ERROR_ZIP_CLOSE};
  // A file error that left an OS code is reported in the system's words; any other error, or one
  // without a code, in the library's.
  if (error != LXW_NO_ERROR && os_error != 0 &&
      std::find(std::begin(kFileErrors), std::end(kFileErrors), error) != std::end(kFileErrors))
    impl_->out.Fail(platform::ErrorText(os_error));
  if (error != LXW_NO_ERROR) impl_->Fail(error);
  impl_->out.Commit();
}

void TXlsxBook::Fail(const std::string& reason) {
  impl_->out.Fail(reason);
}

std::vector<std::string> TXlsxBook::Notes(bool shown) const {
  const auto text = [shown](const char* source, const auto&... args) {
    return FormatShown(shown, source, args...);
  };
  std::vector<std::string> notes;
  if (!impl_->bad_utf8_cell.empty())
    notes.push_back(text(
        N_("байты не в кодировке UTF-8 заменены знаком «\xEF\xBF\xBD» (первая такая ячейка {})"),
        impl_->bad_utf8_cell));
  if (!impl_->cut_cell.empty())
    notes.push_back(
        text(N_("текст длиннее {} знаков обрезан и кончается на «…» (первая такая ячейка {})"),
             kMaxCellText, impl_->cut_cell));
  return notes;
}
