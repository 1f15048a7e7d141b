/*
 * Exports the plant's journal and inventory from the database into xlsx workbooks. Each export
 * opens its own TPgLink on the caller's stop handle, and Open checks the connection string,
 * connects and makes sure the needed tables exist; every failure is raised through Fail with text
 * explaining it, a missing read right getting the GRANT statement to run. The journal is read
 * through a cursor inside a read-only transaction, a batch at a time, with the filter's values
 * passed as parameters; the inventory takes the latest run of each line of each bench in two
 * queries. The server's epoch seconds become local time text, and ParseSinceText checks the
 * filter's start text.
 */
#include "app/db/plant_xlsx.h"

#include <charconv>

#include "app/db/db_sender.h"
#include "app/db/db_tables.h"
#include "app/db/inventory_record.h"
#include "app/db/journal_record.h"
#include "app/db/pg_link.h"
#include "app/store/inventory_xlsx.h"
#include "app/store/journal.h"
#include "app/store/journal_xlsx.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "log/failure.h"
#include "log/log.h"

namespace {

// Rows a FETCH takes: a few megabytes at most.
constexpr int kFetchRows = 5000;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Shifts the year to begin in March, so February comes last and a leap day falls at a year's
  // end. Example: y 2000, m 3, d 1 gives era 5, yoe 0, doy 0, doe 0, and 5·146097 − 719468 =
  // 11017.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The moment a local time names, with the zone's offset as it was then.
platform::Seconds SecondsOf(const platform::LocalTime& t) {
  const platform::Seconds as_utc =
      DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  // The zone's offset now serves as a first guess, then the offset at the guessed moment refines
  // it twice, so a time on the other side of a clock change gets its own offset. Example: +180
  // minutes makes 12:00 local 09:00 UTC.
  platform::Seconds guess = as_utc - platform::LocalNow().utc_offset_minutes * 60;
  guess = as_utc - platform::LocalTimeAt(guess).utc_offset_minutes * 60;
  return as_utc - platform::LocalTimeAt(guess).utc_offset_minutes * 60;
}

// Every failure's text: what was not read, then why in its {} field.
constexpr const char* kJournalNotRead = N_("Журнал завода не прочитан из базы данных: {}");
constexpr const char* kInventoryNotRead =
    N_("Инвентаризация завода не прочитана из базы данных: {}");

// Marked noreturn: every caller relies on control not coming back.
[[noreturn]] void Fail(const char* what, const std::string& text) {
  RaiseLog(Exception(what, {text}, FailureKind::kOther), llError);
}

[[noreturn]] void Fail(const char* what, const TDbProblem& problem, const TPgLink& link) {
  // A missing right gets the GRANT statement for all three tables, naming the connected user when
  // known; any other problem gets DbProblemAdvice's text, or the raw text when there is none.
  if (problem.kind == DbFailure::kPrivilege)
    Fail(what, "нет права читать таблицы журнала: " + problem.text + ". Нужно GRANT SELECT ON " +
                   JournalKind().table + ", " + InventoryKind().table + ", " +
                   InventoryLineKind().table + " TO " +
                   (link.User().empty() ? "<пользователь>" : link.User()) + ".");
  const std::string advice = DbProblemAdvice(problem, link.User());
  Fail(what, advice.empty() ? problem.text : advice);
}

// Connected, and every table named there; a database no bench wrote to yet says so.
void Open(const char* what, TPgLink& link, const std::string& conninfo,
          const std::vector<const TDbKind*>& kinds) {
  // Checked before connecting, so a string libpq cannot take never reaches Connect.
  if (const std::string problem = ConninfoProblem(conninfo); !problem.empty())
    Fail(what, "[Journal] Database=: " + problem);
  if (TDbProblem p = link.Connect(conninfo, kDbConnectLimitMs)) Fail(what, p, link);
  for (const TDbKind* kind : kinds) {
    std::vector<TPgRow> rows;
    // to_regclass gives NULL for a table that does not exist; the IS NOT NULL comes back as
    // PostgreSQL's text for true, "t".
    if (TDbProblem p = link.Exec("SELECT to_regclass($1) IS NOT NULL", {kind->table},
                                 kDbStatementLimitMs, &rows))
      Fail(what, p, link);
    if (rows.empty() || rows[0][0] != "t")
      Fail(what, std::string("таблицы ") + kind->table +
                     " ещё нет: её создаёт первая запись, которую стенд отправит в базу");
  }
}

std::string Text(const std::optional<std::string>& value) {
  return value.value_or(std::string());
}

// "1.2" as VersionText wrote it: the high byte, then the low.
uint16_t VersionOf(const std::string& text) {
  unsigned high = 0, low = 0;
  const char* end = text.data() + text.size();
  const auto dot = std::from_chars(text.data(), end, high);
  if (dot.ptr != end && *dot.ptr == '.') std::from_chars(dot.ptr + 1, end, low);
  return static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}

// The server's whole seconds since the epoch as this machine's local time.
std::string LocalText(const std::optional<std::string>& epoch) {
  platform::Seconds seconds = 0;
  const std::string text = Text(epoch);
  // Text that is not a whole number, including an empty one from NULL, is returned as it stands.
  if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec != std::errc())
    return text;
  return DateTimeText(platform::LocalTimeAt(seconds));
}

void Finish(TXlsxBook& book, const std::string& path, std::vector<std::string>& notes,
            const char* saved) {
  // The book is closed before its notes are read; each note is logged as a warning with the path,
  // then handed back through notes.
  book.Close();
  Log->Write(saved + path, llInfo);
  for (const std::string& note : book.Notes()) Log->Write(path + ": " + note, llWarning);
  notes = book.Notes(true);
}

}  // namespace

std::optional<platform::LocalTime> ParseSinceText(const std::string& text) {
  // Zeros by default, so a date without hh:mm or :ss stands for that part as zero.
  int v[6] = {0, 0, 0, 0, 0, 0};
  // yyyy-mm-dd, then optionally " hh:mm", then optionally ":ss".
  static constexpr struct {
    size_t at, width;
    char before;
  } kFields[] = {{0, 4, 0}, {5, 2, '-'}, {8, 2, '-'}, {11, 2, ' '}, {14, 2, ':'}, {17, 2, ':'}};
  // Only three lengths pass: date only, date with hh:mm, date with hh:mm:ss.
  if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
  // Fields are checked only while they begin inside the text: a 10-character text stops after the
  // day.
  for (size_t i = 0; i < std::size(kFields) && kFields[i].at < text.size(); ++i) {
    const auto& f = kFields[i];
    // Every field but the year must follow its separator.
    if (f.before && text[f.at - 1] != f.before) return std::nullopt;
    const char* begin = text.data() + f.at;
    const auto [end, ec] = std::from_chars(begin, begin + f.width, v[i]);
    // Each field must be exactly its width in digits; signs are refused since from_chars would
    // take a leading '-'.
    if (ec != std::errc() || end != begin + f.width || *begin == '-' || *begin == '+')
      return std::nullopt;
  }
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (v[0] % 4 == 0 && v[0] % 100 != 0) || v[0] % 400 == 0;
  // February gets its 29th day only in a leap year; years before 1900 are refused, as are hours
  // above 23 and minutes or seconds above 59.
  if (v[0] < 1900 || v[1] < 1 || v[1] > 12 || v[2] < 1 ||
      v[2] > days[v[1] - 1] + (v[1] == 2 && leap) || v[3] > 23 || v[4] > 59 || v[5] > 59)
    return std::nullopt;
  platform::LocalTime t;
  t.year = v[0];
  t.month = v[1];
  t.day = v[2];
  t.hour = v[3];
  t.minute = v[4];
  t.second = v[5];
  return t;
}

std::vector<std::string> WritePlantJournalXlsx(const std::string& conninfo,
                                               const TPlantFilter& filter,
                                               const std::string& xlsx_path,
                                               platform::NativeHandle stop) {
  TPgLink link(stop);
  Open(kJournalNotRead, link, conninfo, {&JournalKind()});
  // In order $1 start seconds, $2 serial number, $3 bench; a missing value goes as NULL, which the
  // "IS NULL OR" in the query turns into no filter.
  const TPgParams params = {
      filter.since ? std::optional(std::to_string(SecondsOf(*filter.since))) : std::nullopt,
      filter.serial_number ? std::optional(std::to_string(*filter.serial_number)) : std::nullopt,
      filter.bench};
  // A cursor in a read-only transaction: the rows come a batch at a time.
  auto exec = [&](const std::string& sql, const TPgParams& p, std::vector<TPgRow>* rows) {
    // Any failure raises, so each later step runs only after every earlier one succeeded.
    if (TDbProblem problem = link.Exec(sql, p, kDbStatementLimitMs, rows))
      Fail(kJournalNotRead, problem, link);
  };
  // A cursor declared without WITH HOLD lives only inside a transaction, so this one must come
  // first.
  exec("BEGIN READ ONLY", {}, nullptr);
  // floor(extract(epoch …))::bigint gives whole seconds that LocalText parses; ordering by id
  // after recorded_at keeps rows with equal times in a fixed order.
  exec(
      "DECLARE krt_plant NO SCROLL CURSOR FOR SELECT floor(extract(epoch FROM recorded_at))"
      "::bigint, port, serial_number, version, displacement_mm, temperature_c, old_address, "
      "address_asked, address_read, result, bench, os_user FROM krt_journal WHERE "
      "($1::bigint IS NULL OR recorded_at >= to_timestamp($1::bigint)) AND "
      "($2::bigint IS NULL OR serial_number = $2::bigint) AND ($3::text IS NULL OR bench = $3) "
      "ORDER BY recorded_at, id",
      params, nullptr);
  TXlsxBook book(xlsx_path, N_("Журнал завода не сохранён: {}: {}"));
  std::vector<TXlsxColumn> columns = JournalXlsxColumns();
  // Two extra columns for bench and os_user, which the query returns last.
  columns.insert(columns.end(),
                 {{Tr("Стенд"), CellKind::kText}, {Tr("Пользователь"), CellKind::kText}});
  TXlsxSheet& sheet = book.AddSheet(Tr(kJournalSheet), columns);
  std::vector<TPgRow> rows;
  do {
    exec("FETCH " + std::to_string(kFetchRows) + " FROM krt_plant", {}, &rows);
    for (const TPgRow& row : rows) {
      // Column 0 is the epoch, shown as local time; the rest are copied as text, the result column
      // through JournalResultText, so kJournalResultColumn must name the query's result position.
      std::vector<std::string> cells = {LocalText(row[0])};
      for (size_t i = 1; i < row.size(); ++i)
        cells.push_back(i == kJournalResultColumn ? JournalResultText(Text(row[i])) : Text(row[i]));
      sheet.AddRow(cells);
    }
  } while (rows.size() == static_cast<size_t>(kFetchRows));
  // Ends the read-only transaction, and the cursor with it.
  exec("COMMIT", {}, nullptr);
  std::vector<std::string> notes;
  Finish(book, xlsx_path, notes, "Журнал завода сохранён: ");
  return notes;
}

std::vector<std::string> WritePlantInventoryXlsx(const std::string& conninfo,
                                                 const std::string& xlsx_path,
                                                 platform::NativeHandle stop) {
  TPgLink link(stop);
  Open(kInventoryNotRead, link, conninfo, {&InventoryKind(), &InventoryLineKind()});
  // The latest run of each line of each bench, by its start.
  const std::string latest =
      "SELECT DISTINCT ON (bench, line) * FROM krt_inventory_line "
      "ORDER BY bench, line, run_started_at DESC, recorded_at DESC";
  std::vector<TPgRow> line_rows, rows;
  if (TDbProblem p =
          link.Exec("SELECT line, sensors, collisions, failure, stopped, seconds, bench, os_user, "
                    "floor(extract(epoch FROM run_started_at))::bigint FROM (" +
                        latest + ") l ORDER BY bench, line",
                    {}, kDbStatementLimitMs, &line_rows))
    Fail(kInventoryNotRead, p, link);
  // The join on run_id keeps only rows of each line's latest run; rows without an address sort
  // last within a line.
  if (TDbProblem p = link.Exec(
          "SELECT i.line, i.address, i.serial_number, i.version, i.displacement_mm, "
          "i.temperature_c, i.result, i.message, i.bench, i.os_user, "
          "floor(extract(epoch FROM i.run_started_at))::bigint FROM krt_inventory i JOIN (" +
              latest +
              ") l ON i.bench = l.bench AND i.line = l.line AND i.run_id = l.run_id "
              "ORDER BY i.bench, i.line, i.address NULLS LAST",
          {}, kDbStatementLimitMs, &rows))
    Fail(kInventoryNotRead, p, link);
  // On a NULL or unparsable value from_chars leaves out unchanged, so the freshly made field keeps
  // its default.
  auto number = [](const std::optional<std::string>& text, auto& out) {
    const std::string t = Text(text);
    std::from_chars(t.data(), t.data() + t.size(), out);
  };
  std::vector<TInventoryLine> lines;
  std::vector<TInventoryOrigin> line_origins, row_origins;
  for (const TPgRow& r : line_rows) {
    TInventoryLine& line = lines.emplace_back();
    line.line = Text(r[0]);
    number(r[1], line.sensors);
    number(r[2], line.collisions);
    line.failure = Text(r[3]);
    // "t" is PostgreSQL's text for true; "f" or NULL gives false.
    line.stopped = r[4] == "t";
    number(r[5], line.seconds);
    line_origins.push_back({Text(r[6]), Text(r[7]), LocalText(r[8])});
  }
  std::vector<TInventoryRow> inventory;
  for (const TPgRow& r : rows) {
    TInventoryRow& row = inventory.emplace_back();
    row.line = Text(r[0]);
    number(r[1], row.address);
    number(r[2], row.serial_number);
    row.version = VersionOf(Text(r[3]));
    number(r[4], row.l);
    number(r[5], row.t);
    row.result = InventoryResultNamed(Text(r[6]));
    row.message = Text(r[7]);
    row_origins.push_back({Text(r[8]), Text(r[9]), LocalText(r[10])});
  }
  // The origin vectors run parallel to inventory and lines, entry for entry.
  return WriteInventoryXlsx(xlsx_path, inventory, lines, row_origins, line_origins);
}
