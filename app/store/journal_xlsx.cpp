#include "app/store/journal_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/csv.h"
#include "app/store/journal.h"
#include "app/text/value_text.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "platform/small_file.h"

namespace {

// A day at the bench writes kilobytes; a file this big is not a journal.
constexpr size_t kMaxJournalSize = 64u << 20;

// What a column holds, found by its caption in the file's header.
enum class CellKind { kText, kDateTime, kInteger, kDecimal3, kDecimal1 };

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

std::optional<double> Number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// "2026-12-17 09:05:03", as DateTimeText writes it.
std::optional<lxw_datetime> DateTime(const std::string& text) {
  lxw_datetime t{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month,
                                       &day, &hour, &minute, &second, &tail) != 6)
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  t.year = year;
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.min = static_cast<uint8_t>(minute);
  t.sec = second;
  return t;
}

// The apostrophe CsvText puts before a text a spreadsheet would take for a
// formula; a string cell of a workbook is never one, so it goes.
std::string WithoutGuard(const std::string& text) {
  if (text.size() >= 2 && text[0] == '\'' &&
      std::string_view("=+-@\t\r").find(text[1]) != std::string_view::npos)
    return text.substr(1);
  return text;
}

// Characters, not bytes, for the width of a column.
size_t TextWidth(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
  RaiseLogError(what + path + ": " + reason, FailureKind::kFile);
}

std::vector<std::vector<std::string>> ReadJournal(const std::string& path) {
  auto fail = [&](const std::string& reason) {
    Fail("Журнал наладки не прочитан: ", path, reason);
  };
  std::string text;
  switch (platform::ReadSmallFile(path, kMaxJournalSize, text)) {
    case platform::ReadResult::kRead:
      break;
    case platform::ReadResult::kFailed:
      if (!platform::FileExists(path)) fail("журнала ещё нет: его начинает первый «Пуск»");
      fail(platform::ErrorText(platform::LastError()));
      break;
    case platform::ReadResult::kNotRegular:
      fail("не обычный файл");
      break;
    case platform::ReadResult::kTooBig:
      fail("больше 64 МиБ — это не журнал");
      break;
  }
  std::vector<std::vector<std::string>> records;
  size_t bad_line = 0;
  if (!ParseCsv(text, records, bad_line))
    fail("строка " + std::to_string(bad_line) + ": кавычки не закрыты");
  if (records.empty()) fail("файл пуст");
  return records;
}

// The workbook and the formats it owns; closed (and so written) once.
class TWorkbook {
 public:
  explicit TWorkbook(const std::string& path) : book_(workbook_new(path.c_str())) {}
  ~TWorkbook() {
    if (book_) workbook_close(book_);
  }
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  lxw_workbook* Get() const { return book_; }
  lxw_format* Format(const char* number_format, bool bold = false) {
    lxw_format* format = workbook_add_format(book_);
    if (number_format) format_set_num_format(format, number_format);
    if (bold) format_set_bold(format);
    return format;
  }
  lxw_error Close() { return workbook_close(std::exchange(book_, nullptr)); }

 private:
  lxw_workbook* book_;
};

void FillSheet(TWorkbook& book, const std::vector<std::vector<std::string>>& records) {
  lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), "Журнал наладки");
  lxw_format* header_format = book.Format(nullptr, true);
  lxw_format* formats[] = {nullptr, book.Format("yyyy-mm-dd hh:mm:ss"), book.Format("0"),
                           book.Format("0.000"), book.Format("0.0")};
  const std::vector<std::string>& header = records.front();
  std::vector<CellKind> kinds;
  for (const std::string& caption : header) kinds.push_back(KindOf(caption));
  size_t columns = 0;
  for (const auto& record : records) columns = std::max(columns, record.size());
  kinds.resize(columns, CellKind::kText);
  std::vector<size_t> widths(columns, 0);
  for (size_t r = 0; r < records.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    for (size_t c = 0; c < records[r].size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      const std::string text = WithoutGuard(records[r][c]);
      widths[c] = std::max(widths[c], TextWidth(text));
      if (text.empty()) continue;
      lxw_format* format = formats[static_cast<size_t>(kinds[c])];
      if (r == 0) {
        worksheet_write_string(sheet, row, col, text.c_str(), header_format);
      } else if (kinds[c] == CellKind::kDateTime) {
        if (auto time = DateTime(text)) {
          worksheet_write_datetime(sheet, row, col, &*time, format);
          continue;
        }
        worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
      } else if (auto number = kinds[c] == CellKind::kText ? std::nullopt : Number(text)) {
        worksheet_write_number(sheet, row, col, *number, format);
      } else {
        // Text, or a value a hand has changed into something else: kept as it is.
        worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
      }
    }
  }
  for (size_t c = 0; c < columns; ++c)
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         static_cast<double>(widths[c] + 2), nullptr);
  worksheet_freeze_panes(sheet, 1, 0);
  if (columns > 0)
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(records.size() - 1),
                         static_cast<lxw_col_t>(columns - 1));
}

}  // namespace

void WriteJournalXlsx(const std::string& csv_path, const std::string& xlsx_path) {
  const auto records = ReadJournal(csv_path);
  auto fail = [&](const std::string& reason) {
    Fail("Журнал наладки не сохранён: ", xlsx_path, reason);
  };
  const std::string part = xlsx_path + ".part";
  lxw_error error = LXW_NO_ERROR;
  int os_error = 0;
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
  {
    TWorkbook book(library_part);
    if (!book.Get()) fail("нет памяти");
    FillSheet(book, records);
    error = book.Close();
    os_error = platform::LastError();
  }
  if (error != LXW_NO_ERROR) {
    platform::RemoveFile(part);
    fail(error == LXW_ERROR_CREATING_XLSX_FILE
             ? platform::ErrorText(os_error)
             : std::string("libxlsxwriter: ") + lxw_strerror(error));
  }
  if (!platform::RenameReplace(part, xlsx_path)) {
    const int reason = platform::LastError();
    platform::RemoveFile(part);
    fail(platform::ErrorText(reason));
  }
  Log->Write("Журнал наладки сохранён: " + xlsx_path, llInfo);
}
