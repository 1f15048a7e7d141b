/*
 * Keeps the outbox's three CSV files: Append adds records to the outbox, MarkSent and Confirm add
 * confirmed ids to the sent file, Waiting returns outbox records whose ids the sent file lacks,
 * and SetAside copies a refused record with its reason to the rejected file. Every read goes
 * through ReadRecords, which drops the header and any cut-off last record; every write is an
 * AppendCsv flushed to disk. Confirm empties the outbox only when each record in it has a
 * confirmed id, and only then syncs the sent file.
 */
#include "app/db/outbox.h"

#include <set>

#include "app/store/csv.h"
#include "log/log.h"
#include "platform/file.h"
#include "platform/os_error.h"

namespace {

const std::vector<std::string> kOutboxHeader = {"table", "id",   "bench",  "user",
                                                "time",  "demo", "values…"};
const std::vector<std::string> kSentHeader = {"id"};
const std::vector<std::string> kRejectedHeader = {"reason", "table", "id",   "bench",
                                                  "user",   "time",  "demo", "values…"};

// Logs at error level and hands back the same text, so a caller both logs and returns it in one
// step.
std::string Logged(std::string text) {
  Log->Write(text, llError);
  return text;
}

// The records of the file at path, its header left out; a missing file has none.
bool ReadRecords(const std::string& path, TCsvRecords& records, std::string& problem) {
  records.clear();
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    // A read that failed because the file does not exist is not an error: no records, true.
    if (!platform::FileExists(path)) return true;
    problem = Logged("Очередь записей для базы данных не прочитана: " + path + ": " +
                     platform::ErrorText(platform::LastError()));
    return false;
  }
  // A fragment at the end is a record being written, or one a kill cut short.
  text.resize(WholeRecordsEnd(text));
  size_t bad_line = 0;
  ParseCsv(text, records, bad_line);
  // The first parsed record is taken as the header and removed, whatever it holds.
  if (!records.empty()) records.erase(records.begin());
  return true;
}

bool ReadSent(const std::string& path, std::set<std::string>& ids, std::string& problem) {
  TCsvRecords records;
  if (!ReadRecords(path, records, problem)) return false;
  for (const auto& record : records)
    if (!record.empty()) ids.insert(record[0]);
  return true;
}

}  // namespace

TOutbox::TOutbox(const std::string& folder)
    : path_(folder + "krt-n56-outbox.csv"),
      sent_path_(folder + "krt-n56-outbox-sent.csv"),
      rejected_path_(folder + "krt-n56-outbox-rejected.csv") {}

std::string TOutbox::Append(const TDbRecord& record) const {
  // Delegates to the span form, so a single record also gets one write and one flush.
  return Append(std::span(&record, 1));
}

std::string TOutbox::Append(std::span<const TDbRecord> records) const {
  std::string text;
  // All records are joined into one text so a single AppendCsv call writes and flushes them
  // together.
  for (const TDbRecord& record : records) text += CsvRecord(OutboxFields(record));
  std::string error;
  if (AppendCsv(path_, kOutboxHeader, text, error, CsvFlush::kToDisk)) return {};
  return Logged("Запись для базы данных не сохранена: " + error);
}

std::vector<TDbRecord> TOutbox::Waiting(std::string* problem) const {
  std::string error;
  TCsvRecords records;
  std::set<std::string> sent;
  std::vector<TDbRecord> waiting;
  // The sent file is read only after the outbox was; error then holds whichever read failed, and
  // waiting stays empty.
  if (ReadRecords(path_, records, error) && ReadSent(sent_path_, sent, error)) {
    std::set<std::string> seen;
    for (auto& fields : records) {
      // Fields that ParseOutboxFields cannot turn into a record are skipped. Example: outbox ids
      // A, B, A with B sent gives A once.
      auto record = ParseOutboxFields(std::move(fields));
      // Twice only when a compaction met an append; once is enough.
      if (record && !sent.contains(record->id) && seen.insert(record->id).second)
        waiting.push_back(std::move(*record));
    }
  }
  // Set even on success, to empty.
  if (problem) *problem = error;
  return waiting;
}

bool TOutbox::MarkSent(const std::vector<std::string>& ids, std::string& problem) const {
  std::string records;
  for (const std::string& id : ids) records += CsvRecord({id});
  std::string error;
  // With no ids nothing is written and the result is true.
  if (!ids.empty() && !AppendCsv(sent_path_, kSentHeader, records, error, CsvFlush::kToDisk)) {
    problem = Logged("Отправка в базу данных не отмечена: " + error);
    return false;
  }
  return true;
}

bool TOutbox::Confirm(const std::vector<std::string>& ids, std::string& problem) const {
  // The ids go to disk first, so the check below already counts them as confirmed.
  if (!MarkSent(ids, problem)) return false;
  std::string error;
  // Emptied under the appenders' lock, so no record lands in between; the
  // sent ids go after, and at worst outlive the records they name.
  bool emptied = false;
  // The check starts at index 1 to pass the raw header; a row with fewer than two fields, an id
  // (field 1) not in the sent file, or an unreadable sent file keeps the outbox as it is.
  const bool ok = EmptyCsvIf(
      path_,
      [&](const TCsvRecords& outbox) {
        std::set<std::string> sent;
        if (!ReadSent(sent_path_, sent, error)) return false;
        for (size_t i = 1; i < outbox.size(); ++i)
          if (outbox[i].size() < 2 || !sent.contains(outbox[i][1])) return false;
        return emptied = true;
      },
      error);
  // Only after the outbox was really emptied; an open or sync failure of the sent file becomes the
  // error.
  if (ok && emptied) {
    const platform::FileHandle sent = platform::OpenForWriting(sent_path_);
    if (!sent.Valid() || !platform::SyncData(sent.Get()))
      error = sent_path_ + ": " + platform::ErrorText(platform::LastError());
  }
  if (error.empty()) return true;
  problem = Logged("Очередь записей для базы данных не сокращена: " + error);
  return false;
}

std::string TOutbox::SetAside(const TDbRecord& record, const std::string& reason) const {
  std::vector<std::string> fields = OutboxFields(record);
  // The reason goes first, so the row lines up with kRejectedHeader: the outbox columns shifted
  // one to the right.
  fields.insert(fields.begin(), reason);
  std::string error;
  if (AppendCsv(rejected_path_, kRejectedHeader, CsvRecord(fields), error, CsvFlush::kToDisk))
    return {};
  return Logged("Отвергнутая базой данных запись не отложена: " + error);
}

size_t TOutbox::SetAsideCount() const {
  TCsvRecords records;
  std::string problem;
  // A read problem is ignored here: an unreadable side file counts as zero records.
  ReadRecords(rejected_path_, records, problem);
  return records.size();
}
