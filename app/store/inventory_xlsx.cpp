#include "app/store/inventory_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <utility>

#include "app/text/value_text.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/file.h"
#include "platform/os_error.h"

namespace {

// A cell: text, or a number in a format; nothing when empty.
struct TCell {
  std::string text;
  double number = 0;
  lxw_format* format = nullptr;  // a number's
  bool is_number = false;
};

TCell Text(std::string text) {
  return {std::move(text), 0, nullptr, false};
}
TCell Number(double value, lxw_format* format) {
  return {{}, value, format, true};
}

size_t TextWidth(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A sheet of a header and rows, set up to be read on screen and on paper.
void FillSheet(lxw_workbook* book, const char* name, const std::vector<std::string>& header,
               const std::vector<std::vector<TCell>>& rows) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, name);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  std::vector<size_t> widths(header.size(), 0);
  for (size_t c = 0; c < header.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), bold);
    widths[c] = TextWidth(header[c]);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size() && c < header.size(); ++c) {
      const TCell& cell = rows[r][c];
      const auto row = static_cast<lxw_row_t>(r + 1);
      const auto col = static_cast<lxw_col_t>(c);
      if (cell.is_number) {
        worksheet_write_number(sheet, row, col, cell.number, cell.format);
        widths[c] = std::max<size_t>(widths[c], 10);
      } else if (!cell.text.empty()) {
        worksheet_write_string(sheet, row, col, cell.text.c_str(), nullptr);
        widths[c] = std::max(widths[c], TextWidth(cell.text));
      }
    }
  }
  for (size_t c = 0; c < header.size(); ++c)
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         static_cast<double>(std::min<size_t>(widths[c], 80) + 2), nullptr);
  worksheet_freeze_panes(sheet, 1, 0);
  worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows.size()),
                       static_cast<lxw_col_t>(header.size() - 1));
  worksheet_set_landscape(sheet);
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
  worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);
}

void FillBook(lxw_workbook* book, const std::vector<TInventoryRow>& rows,
              const std::vector<TInventoryLine>& lines) {
  lxw_format* integer = workbook_add_format(book);
  format_set_num_format(integer, "0");
  lxw_format* mm = workbook_add_format(book);
  format_set_num_format(mm, "0.000");
  lxw_format* tenth = workbook_add_format(book);
  format_set_num_format(tenth, "0.0");
  std::vector<std::vector<TCell>> cells;
  for (const TInventoryRow& row : rows) {
    std::vector<TCell> r{Text(row.line)};
    r.push_back(row.address != 0 ? Number(row.address, integer) : Text(""));
    if (row.result == TInventoryResult::kFound) {
      r.push_back(Number(row.serial_number, integer));
      r.push_back(Text(VersionText(row.version)));
      r.push_back(Number(row.l, mm));
      r.push_back(Number(row.t, tenth));
    } else {
      r.insert(r.end(), 4, Text(""));
    }
    r.push_back(Text(InventoryResultText(row)));
    cells.push_back(std::move(r));
  }
  FillSheet(book, "Инвентаризация", {"Линия", "Адрес", "SN", "Ver", "L, мм", "T, °C", "Результат"},
            cells);
  cells.clear();
  for (const TInventoryLine& line : lines) {
    cells.push_back({Text(line.line), Number(line.sensors, integer),
                     Number(line.collisions, integer),
                     Text(line.stopped ? "прервано" : line.failure), Number(line.seconds, tenth)});
  }
  FillSheet(book, "Линии", {"Линия", "Датчиков", "Коллизий", "Отказ", "Время, с"}, cells);
}

}  // namespace

void WriteInventoryXlsx(const std::string& path, const std::vector<TInventoryRow>& rows,
                        const std::vector<TInventoryLine>& lines) {
  auto fail = [&](const std::string& reason) {
    RaiseLogError("Инвентаризация не сохранена: " + path + ": " + reason, FailureKind::kFile);
  };
  const std::string part = path + ".part";
  // Made here first, so a failure is said in the system's words (the library
  // would print only its own on stderr), and then named as the library opens it.
  std::string library_part;
  {
    const platform::FileHandle probe = platform::OpenForWriting(part);
    if (!probe.Valid()) fail(platform::ErrorText(platform::LastError()));
  }
  if (!platform::CLibraryPath(part, library_part)) {
    const int reason = platform::LastError();
    platform::RemoveFile(part);
    fail(platform::ErrorText(reason));
  }
  lxw_workbook* book = workbook_new(library_part.c_str());
  if (!book) {
    platform::RemoveFile(part);
    fail("нет памяти");
  }
  FillBook(book, rows, lines);
  const lxw_error error = workbook_close(book);
  const int os_error = platform::LastError();
  if (error != LXW_NO_ERROR) {
    platform::RemoveFile(part);
    fail(error == LXW_ERROR_CREATING_XLSX_FILE
             ? platform::ErrorText(os_error)
             : std::string("libxlsxwriter: ") + lxw_strerror(error));
  }
  if (!platform::RenameReplace(part, path)) {
    const int reason = platform::LastError();
    platform::RemoveFile(part);
    fail(platform::ErrorText(reason));
  }
  Log->Write("Инвентаризация сохранена: " + path, llInfo);
}
