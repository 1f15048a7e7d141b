/*
 * Runs the start sequence and writes one journal entry whatever its outcome. The sequence fills
 * entry.readings in place, so an entry written after a failure still holds what was read before
 * it.
 */
#include "app/commissioning.h"

#include "app/journal.h"
#include "device/modbus.h"
#include "log/failure.h"

TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, const std::string& journal_port,
                           bool* journal_written) {
  TJournalEntry entry;
  entry.time = platform::LocalNow();
  entry.port = journal_port.empty() ? link.GetPortName() : journal_port;
  entry.new_address = new_address;
  try {
    RunStartSequence(link, new_address, row, entry.readings);
  } catch (const Exception& e) {
    entry.result = e.Message();
    const bool written = WriteJournal(journal_path, entry);
    if (journal_written) *journal_written = written;
    throw;
  }
  // A zero new_address in the readings counts as no answer at the new address.
  entry.result = entry.readings.new_address ? kJournalOk : kJournalNoAnswer;
  const bool written = WriteJournal(journal_path, entry);
  if (journal_written) *journal_written = written;
  return entry.readings;
}
