#include "app/store/inventory_xlsx.h"

#include <array>
#include <charconv>

#include "app/store/xlsx_book.h"
#include "app/text/value_text.h"
#include "log/log.h"

namespace {

// The shortest text that reads back as the same value; the column's format
// shows it to its digits.
std::string NumberText(double value) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

void AddRows(TXlsxBook& book, const std::vector<TInventoryRow>& rows) {
  TXlsxSheet& sheet = book.AddSheet("Инвентаризация", {{"Линия", CellKind::kText},
                                                       {"Адрес", CellKind::kInteger},
                                                       {"SN", CellKind::kInteger},
                                                       {"Ver", CellKind::kText},
                                                       {"L, мм", CellKind::kDecimal3},
                                                       {"T, °C", CellKind::kDecimal1},
                                                       {"Результат", CellKind::kText}});
  for (const TInventoryRow& row : rows) {
    const bool found = row.result == TInventoryResult::kFound;
    sheet.AddRow({row.line, row.address != 0 ? std::to_string(row.address) : "",
                  found ? std::to_string(row.serial_number) : "",
                  found ? VersionText(row.version) : "", found ? NumberText(row.l) : "",
                  found ? NumberText(row.t) : "", InventoryResultText(row)});
  }
}

void AddLines(TXlsxBook& book, const std::vector<TInventoryLine>& lines) {
  TXlsxSheet& sheet = book.AddSheet("Линии", {{"Линия", CellKind::kText},
                                              {"Датчиков", CellKind::kInteger},
                                              {"Коллизий", CellKind::kInteger},
                                              {"Отказ", CellKind::kText},
                                              {"Время, с", CellKind::kDecimal1}});
  for (const TInventoryLine& line : lines)
    sheet.AddRow({line.line, std::to_string(line.sensors), std::to_string(line.collisions),
                  line.stopped ? "прервано" : line.failure, NumberText(line.seconds)});
}

}  // namespace

std::vector<std::string> WriteInventoryXlsx(const std::string& path,
                                            const std::vector<TInventoryRow>& rows,
                                            const std::vector<TInventoryLine>& lines) {
  TXlsxBook book(path, "Инвентаризация не сохранена: ");
  AddRows(book, rows);
  AddLines(book, lines);
  book.Close();
  Log->Write("Инвентаризация сохранена: " + path, llInfo);
  std::vector<std::string> notes = book.Notes();
  for (const std::string& note : notes) Log->Write(path + ": " + note, llWarning);
  return notes;
}
