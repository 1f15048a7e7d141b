#include "app/ops/commissioning.h"

#include "app/store/journal.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

void Record(const std::string& path, const TJournalEntry& entry, const TJournalFailure& failed) {
  const std::string failure = WriteJournal(path, entry);
  if (!failure.empty() && failed) failed(failure);
}

}  // namespace

TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, const TJournalFailure& journal_failed,
                           uint32_t restart_budget_ms, const std::string& journal_port) {
  TJournalEntry entry;
  entry.time = platform::LocalNow();
  entry.port = journal_port.empty() ? link.GetPortName() : journal_port;
  entry.new_address = new_address;
  try {
    RunStartSequence(link, new_address, row, entry.readings, restart_budget_ms);
  } catch (const Exception& e) {
    entry.result = e.Message();
    Record(journal_path, entry, journal_failed);
    throw;
  }
  entry.result = entry.readings.new_address ? kJournalOk : kJournalNoAnswer;
  Record(journal_path, entry, journal_failed);
  return entry.readings;
}
