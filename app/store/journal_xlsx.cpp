#include "app/store/journal_xlsx.h"

#include <string_view>

#include "app/store/csv.h"
#include "app/store/journal.h"
#include "app/store/xlsx_book.h"
#include "app/text/tr.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "platform/small_file.h"

namespace {

// What a record holds in memory at most: a field a little more than a cell
// takes (the cut is then seen and marked), a record a few such fields' worth.
constexpr size_t kMaxField = 4 * kMaxCellText + 16;
constexpr size_t kMaxRecord = 16 * kMaxField;

// The journal's columns by their captions; others are texts.
CellKind KindOf(const std::string& caption) {
  const std::vector<std::string>& header = JournalHeader();
  const CellKind kinds[] = {CellKind::kDateTime, CellKind::kText,     CellKind::kInteger,
                            CellKind::kText,     CellKind::kDecimal3, CellKind::kDecimal1,
                            CellKind::kInteger,  CellKind::kInteger,  CellKind::kInteger,
                            CellKind::kText};
  static_assert(std::size(kinds) == 10);
  for (size_t i = 0; i < header.size() && i < std::size(kinds); ++i)
    if (header[i] == caption) return kinds[i];
  return CellKind::kText;
}

// The apostrophe CsvText puts before a text a spreadsheet would take for a
// formula; a string cell of a workbook is never one, so it goes.
void DropGuard(std::string& text) {
  if (text.size() >= 2 && text[0] == '\'' &&
      std::string_view("=+-@\t\r").find(text[1]) != std::string_view::npos)
    text.erase(0, 1);
}

}  // namespace

std::vector<TXlsxColumn> JournalXlsxColumns() {
  std::vector<TXlsxColumn> columns;
  for (const std::string& caption : JournalHeader())
    columns.push_back({Tr(caption), KindOf(caption)});
  return columns;
}

std::vector<std::string> WriteJournalXlsx(const std::string& csv_path,
                                          const std::string& xlsx_path) {
  auto fail = [&](const std::string& reason) {
    RaiseLog(
        Exception(N_("Журнал наладки не прочитан: {}: {}"), {csv_path, reason}, FailureKind::kFile),
        llError);
  };
  platform::ReadResult opened = platform::ReadResult::kFailed;
  const platform::FileHandle in = platform::OpenRegularForReading(csv_path, opened);
  if (opened == platform::ReadResult::kNotRegular) fail("не обычный файл");
  if (!in.Valid()) {
    if (!platform::FileExists(csv_path)) fail("журнала ещё нет: его начинает первый «Пуск»");
    fail(platform::ErrorText(platform::LastError()));
  }
  TXlsxBook book(xlsx_path, N_("Журнал наладки не сохранён: {}: {}"));
  TXlsxSheet* sheet = nullptr;
  // The file's Russian header and result words, as the user reads them.
  size_t result_column = kMaxColumns + 1;
  TCsvParser parser(
      [&](std::vector<std::string>& record) {
        for (std::string& field : record) DropGuard(field);
        if (sheet) {
          if (result_column < record.size())
            record[result_column] = JournalResultText(record[result_column]);
          return sheet->AddRow(record);
        }
        std::vector<TXlsxColumn> columns;
        for (size_t i = 0; i < record.size(); ++i) {
          columns.push_back({Tr(record[i]), KindOf(record[i])});
          if (record[i] == JournalHeader()[kJournalResultColumn]) result_column = i;
        }
        sheet = &book.AddSheet(Tr(kJournalSheet), columns);
      },
      kMaxField, kMaxRecord, kMaxColumns + 1);
  char buffer[65536];
  for (;;) {
    const int64_t n = platform::ReadSome(in.Get(), buffer, sizeof buffer);
    if (n < 0) fail(platform::ErrorText(platform::LastError()));
    if (n == 0) break;
    parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  size_t bad_line = 0;
  if (!parser.Finish(bad_line)) fail("строка " + std::to_string(bad_line) + ": кавычки не закрыты");
  if (!sheet) fail("файл пуст");
  book.Close();
  Log->Write("Журнал наладки сохранён: " + xlsx_path, llInfo);
  for (const std::string& note : book.Notes()) Log->Write(xlsx_path + ": " + note, llWarning);
  return book.Notes(true);
}
