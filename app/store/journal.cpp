/*
 * Writes the commissioning journal. Each entry becomes a CSV record in a file beside the log, with
 * a header when the file is new, and is then passed to an optional copy set through
 * SetJournalCopy. JournalFields lines up column for column with JournalHeader and blanks any value
 * that was not read. The remaining functions turn readings into the stored Russian result word,
 * and render results and warnings in the user's language.
 */
#include "app/store/journal.h"

#include <mutex>

#include "app/store/csv.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "log/log.h"
#include "platform/exe_path.h"

std::string JournalFolder() {
  const std::string& log = Log->GetFileName();
  // Cuts the file name off the log path and keeps the trailing separator; a log at
  // "/var/x/app.log" gives "/var/x/".
  return log.substr(0, log.size() - platform::FileNameOf(log).size());
}

std::string JournalPath() {
  return JournalFolder() + "krt-n56-journal.csv";
}

// Built once, on the first call; its order must match the fields JournalFields returns.
const std::vector<std::string>& JournalHeader() {
  // The grid's captions where the grid has the value. Russian in every
  // language (scripts read the file); the workbook shows them translated.
  static const std::vector<std::string> kHeader = {
      N_("Дата и время"),      N_("Порт"),        RowCaption(kRowSN),      RowCaption(kRowVer),
      RowCaption(kRowL),       RowCaption(kRowT), RowCaption(kRowOldAddr), N_("Адрес заданный"),
      RowCaption(kRowNewAddr), N_("Результат")};
  return kHeader;
}

std::vector<std::string> JournalFields(const TJournalEntry& e) {
  const TReadings& r = e.readings;
  // A value is formatted but kept only when the readings report that row as read, so a failed read
  // leaves an empty cell.
  auto text = [&](TRow row, const std::string& value) {
    return r.Has(row) ? value : std::string();
  };
  // The address asked for is always written; the address read back is written only when present.
  return {DateTimeText(e.time),
          CsvText(e.port),
          text(kRowSN, SerialNumberText(r.serial_number)),
          text(kRowVer, VersionText(r.version)),
          text(kRowL, DisplacementText(r.l)),
          text(kRowT, TemperatureText(r.t)),
          text(kRowOldAddr, AddressText(r.old_address)),
          AddressText(e.new_address),
          r.new_address ? AddressText(*r.new_address) : std::string(),
          CsvText(e.result)};
}

namespace {

std::mutex g_copy_mutex;
TJournalCopy g_copy;

std::string Copy(const TJournalEntry& entry) {
  // The copy runs with the mutex held, so SetJournalCopy waits for a running copy, and the copy
  // itself must not call SetJournalCopy.
  const std::lock_guard lock(g_copy_mutex);
  return g_copy ? g_copy(entry) : std::string();
}

}  // namespace

void SetJournalCopy(TJournalCopy copy) {
  const std::lock_guard lock(g_copy_mutex);
  g_copy = std::move(copy);
}

std::string WriteJournal(const std::string& path, const TJournalEntry& entry) {
  std::string error;
  std::string text;
  // A failed CSV append still lets the copy run; both failure texts are then joined by a newline.
  if (!AppendCsv(path, JournalHeader(), CsvRecord(JournalFields(entry)), error)) {
    text = "Журнал наладки не записан: " + error;
    Log->Write(text, llError);
  }
  const std::string copy_failure = Copy(entry);
  if (!copy_failure.empty()) text += (text.empty() ? "" : "\n") + copy_failure;
  return text;
}

std::string JournalResult(const TReadings& readings) {
  // Checked in order: a configured sensor, then a missing read-back, then a mismatch with the
  // number, e.g. "адрес не совпал: прочитан 17".
  if (readings.Configured()) return kJournalOk;
  if (!readings.new_address) return kJournalNoAnswer;
  return kJournalMismatch + std::to_string(*readings.new_address);
}

std::string JournalResultText(const std::string& result) {
  const std::string mismatch = kJournalMismatch;
  // Only the prefix is translated, and the address after it is kept as it is.
  if (result.starts_with(mismatch)) return Tr(kJournalMismatch) + result.substr(mismatch.size());
  return Tr(result);
}

std::string AddressMismatchText(const TReadings& readings) {
  // A missing address shows as 0.
  return TrFormat("Адрес не совпал: датчику дан адрес {}, а по нему прочитан адрес {}",
                  readings.sent_address.value_or(0), readings.new_address.value_or(0));
}

std::string JournalWarning(const std::string& failure, bool sensor_configured) {
  return failure + "\n" +
         Tr(sensor_configured
                ? N_("Датчик настроен, но запись о нём в журнал наладки не добавлена.")
                : N_("Запись о пуске в журнал наладки не добавлена."));
}
