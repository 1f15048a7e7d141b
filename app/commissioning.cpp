#include "app/commissioning.h"

#include "app/journal.h"
#include "device/modbus.h"
#include "log/failure.h"

TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, uint32_t restart_budget_ms) {
  TJournalEntry entry;
  entry.time = platform::LocalNow();
  entry.port = link.GetPortName();
  entry.new_address = new_address;
  try {
    RunStartSequence(link, new_address, row, entry.readings, restart_budget_ms);
  } catch (const Exception& e) {
    entry.result = e.Message();
    WriteJournal(journal_path, entry);
    throw;
  }
  entry.result = entry.readings.new_address ? kJournalOk : kJournalNoAnswer;
  WriteJournal(journal_path, entry);
  return entry.readings;
}
