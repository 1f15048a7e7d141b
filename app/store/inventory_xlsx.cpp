/*
 * Builds an inventory workbook with two sheets, one holding a row for each sensor row and one
 * holding a row for each line, and saves it through TXlsxBook. TOriginSheet wraps a sheet so that,
 * when origins are given, three origin columns are added to its header and each row is extended
 * with the origin at the same index. WriteInventoryXlsx fills the rows sheet before the lines
 * sheet, closes the book, logs its notes as warnings, and returns the book's notes to the caller.
 */
#include "app/store/inventory_xlsx.h"

#include <array>
#include <charconv>

#include "app/store/xlsx_book.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "log/log.h"

namespace {

// The shortest text that reads back as the same value; the column's format
// shows it to its digits.
std::string NumberText(double value) {
  // 32 bytes hold any shortest double text; an error gives an empty cell. Example: 0.1 gives
  // "0.1", not its full binary expansion.
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

// A sheet whose rows end with their origins' columns when there are origins.
class TOriginSheet {
 public:
  // Columns are taken by value so the origin columns can be appended; the header gets them only
  // when origins is non-empty.
  TOriginSheet(TXlsxBook& book, const std::string& name, std::vector<TXlsxColumn> columns,
               const std::vector<TInventoryOrigin>& origins)
      : origins_(origins) {
    if (!origins_.empty())
      columns.insert(columns.end(), {{Tr("Стенд"), CellKind::kText},
                                     {Tr("Пользователь"), CellKind::kText},
                                     {Tr("Дата и время"), CellKind::kDateTime}});
    sheet_ = &book.AddSheet(name, columns);
  }
  void AddRow(std::vector<std::string> cells) {
    // Rows past the end of origins get no origin cells. next_ counts every row, so row i always
    // pairs with origins[i].
    if (next_ < origins_.size()) {
      const TInventoryOrigin& o = origins_[next_];
      cells.insert(cells.end(), {o.bench, o.user, o.time});
    }
    ++next_;
    sheet_->AddRow(cells);
  }

 private:
  // Held by reference, so the vector must outlive this object, as it does inside AddRows and
  // AddLines.
  const std::vector<TInventoryOrigin>& origins_;
  TXlsxSheet* sheet_ = nullptr;
  size_t next_ = 0;
};

void AddRows(TXlsxBook& book, const std::vector<TInventoryRow>& rows,
             const std::vector<TInventoryOrigin>& origins) {
  TOriginSheet sheet(book, Tr("Инвентаризация"),
                     {{Tr("Линия"), CellKind::kText},
                      {Tr("Адрес"), CellKind::kInteger},
                      {Tr(RowCaption(kRowSN)), CellKind::kInteger},
                      {Tr(RowCaption(kRowVer)), CellKind::kText},
                      {Tr(RowCaption(kRowL)), CellKind::kDecimal3},
                      {Tr(RowCaption(kRowT)), CellKind::kDecimal1},
                      {Tr("Результат"), CellKind::kText}},
                     origins);
  for (const TInventoryRow& row : rows) {
    // Measurement cells stay empty unless the sensor was found, and an address of 0 becomes an
    // empty cell rather than "0".
    const bool found = row.result == TInventoryResult::kFound;
    sheet.AddRow({row.line, row.address != 0 ? std::to_string(row.address) : "",
                  found ? std::to_string(row.serial_number) : "",
                  found ? VersionText(row.version) : "", found ? NumberText(row.l) : "",
                  found ? NumberText(row.t) : "", InventoryResultText(row)});
  }
}

void AddLines(TXlsxBook& book, const std::vector<TInventoryLine>& lines,
              const std::vector<TInventoryOrigin>& origins) {
  TOriginSheet sheet(book, Tr("Линии"),
                     {{Tr("Линия"), CellKind::kText},
                      {Tr("Датчиков"), CellKind::kInteger},
                      {Tr("Коллизий"), CellKind::kInteger},
                      {Tr("Отказ"), CellKind::kText},
                      {Tr("Время, с"), CellKind::kDecimal1}},
                     origins);
  // A stopped line shows the translated "прервано" in place of its failure text.
  for (const TInventoryLine& line : lines)
    sheet.AddRow({line.line, std::to_string(line.sensors), std::to_string(line.collisions),
                  line.stopped ? Tr("прервано") : Tr(line.failure), NumberText(line.seconds)});
}

}  // namespace

std::vector<std::string> WriteInventoryXlsx(const std::string& path,
                                            const std::vector<TInventoryRow>& rows,
                                            const std::vector<TInventoryLine>& lines,
                                            const std::vector<TInventoryOrigin>& row_origins,
                                            const std::vector<TInventoryOrigin>& line_origins) {
  TXlsxBook book(path, N_("Инвентаризация не сохранена: {}: {}"));
  AddRows(book, rows, row_origins);
  AddLines(book, lines, line_origins);
  book.Close();
  Log->Write("Инвентаризация сохранена: " + path, llInfo);
  // The notes are logged with Notes(); the list handed back to the caller is Notes(true).
  for (const std::string& note : book.Notes()) Log->Write(path + ": " + note, llWarning);
  return book.Notes(true);
}
