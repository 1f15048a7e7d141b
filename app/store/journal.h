#pragma once
// The commissioning journal: one record per "Пуск", whatever came of it, in
// krt-n56-journal.csv beside the log, for a spreadsheet.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/text/readings.h"
#include "platform/catalogue.h"
#include "platform/clock.h"

// The results besides a failure's own text.
inline constexpr const char* kJournalOk = N_("настроен");
inline constexpr const char* kJournalNoAnswer = N_("нет ответа по новому адресу");
// Followed by the address read back.
inline constexpr const char* kJournalMismatch = N_("адрес не совпал: прочитан ");

// The result of a "Пуск" that ran to its end: kJournalOk, kJournalNoAnswer or
// kJournalMismatch with the address read back.
std::string JournalResult(const TReadings& readings);
// A result as the user reads it, in the run's language; the journal's file
// keeps the Russian of JournalResult (or the failure's text).
std::string JournalResultText(const std::string& result);
// What a front end tells its user of a read-back that reported another
// address (readings.AddressMismatch()).
std::string AddressMismatchText(const TReadings& readings);

struct TJournalEntry {
  platform::LocalTime time;
  std::string port;
  TReadings readings;       // the values read; those not read stay empty
  uint8_t new_address = 0;  // asked for
  std::string result;       // JournalResult, or the failure's text
};

// "krt-n56-journal.csv" in the folder of the log file.
std::string JournalPath();
// That folder, with its separator at the end.
std::string JournalFolder();

// Date and time, port, serial number, version, displacement, temperature,
// old address, new address asked for, address read back, result.
const std::vector<std::string>& JournalHeader();
std::vector<std::string> JournalFields(const TJournalEntry& entry);

// Appends the entry's record, with a header when the file is new, then hands
// the entry to the journal's copy, when a program set one. A journal that
// cannot be written is logged at llError and its text returned,
// "Журнал наладки не записан: <path>: <reason>", for the caller to show, after
// it the copy's failure, if any; empty when both took the record. Never raises.
std::string WriteJournal(const std::string& path, const TJournalEntry& entry);

// Where every record goes besides the CSV (the shared database's outbox): it
// returns its failure's text, empty when the record is safe, and never raises.
// Set for a program's run by whoever owns the copy, reset with {}; any thread.
using TJournalCopy = std::function<std::string(const TJournalEntry& entry)>;
void SetJournalCopy(TJournalCopy copy);

// What a window says about such a failure: the text above and what became of
// the sensor all the same.
std::string JournalWarning(const std::string& failure, bool sensor_configured);
