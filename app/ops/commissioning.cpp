/*
 * Runs the start sequence on a link and writes one journal entry for it in every case. The entry's
 * time, port and requested address are set first, the readings are filled by the sequence, and the
 * result is either the sequence's outcome or the failure's text.
 */
#include "app/ops/commissioning.h"

#include "app/store/journal.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

// WriteJournal gives an empty string on success; a failure's text goes to failed only when a
// callback was given.
void Record(const std::string& path, const TJournalEntry& entry, const TJournalFailure& failed) {
  const std::string failure = WriteJournal(path, entry);
  if (!failure.empty() && failed) failed(failure);
}

}  // namespace

// Keeps only the readings, dropping the result text.
TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, const TJournalFailure& journal_failed,
                           uint32_t restart_budget_ms, const std::string& journal_port) {
  TReadings readings;
  RunCommissioning(link, new_address, row, journal_path, journal_failed, readings,
                   restart_budget_ms, journal_port);
  return readings;
}

std::string RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                             const std::string& journal_path, const TJournalFailure& journal_failed,
                             TReadings& readings, uint32_t restart_budget_ms,
                             const std::string& journal_port) {
  TJournalEntry entry;
  // Taken before the sequence runs, so the record shows when "Пуск" began.
  entry.time = platform::LocalNow();
  entry.port = journal_port.empty() ? link.GetPortName() : journal_port;
  entry.new_address = new_address;
  try {
    RunStartSequence(link, new_address, row, entry.readings, restart_budget_ms);
  } catch (const Exception& e) {
    // Copied before the rethrow, so the caller keeps whatever the sequence read before failing.
    readings = entry.readings;
    entry.result = e.Message();
    // Not a plain failure: the sensor may have the new address already.
    if (entry.readings.sent_address)
      entry.result += "; датчик мог принять адрес " + std::to_string(*entry.readings.sent_address);
    // The record is written, and any journal failure reported, before the sequence's exception
    // goes on.
    Record(journal_path, entry, journal_failed);
    throw;
  }
  readings = entry.readings;
  entry.result = JournalResult(entry.readings);
  Record(journal_path, entry, journal_failed);
  return entry.result;
}
