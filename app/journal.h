#pragma once
// The commissioning journal: one record per "Пуск", whatever came of it, in
// krt-n56-journal.csv beside the log, for a spreadsheet.

#include <cstdint>
#include <string>
#include <vector>

#include "app/readings.h"
#include "platform/clock.h"

// The results besides a failure's own text.
inline constexpr const char* kJournalOk = "ok";
inline constexpr const char* kJournalNoAnswer = "no answer at new address";

struct TJournalEntry {
  platform::LocalTime time;
  std::string port;
  TReadings readings;       // the values read; those not read stay empty
  uint8_t new_address = 0;  // asked for
  std::string result;       // kJournalOk, kJournalNoAnswer or the failure's text
};

// "krt-n56-journal.csv" in the folder of the log file.
std::string JournalPath();

// Date and time, port, serial number, version, displacement, temperature,
// old address, new address asked for, address read back, result.
const std::vector<std::string>& JournalHeader();
std::vector<std::string> JournalFields(const TJournalEntry& entry);

// Appends the entry's record, with a header when the file is new. A journal
// that cannot be written is reported (a log line at llError and stderr) and
// false returned; it never raises.
bool WriteJournal(const std::string& path, const TJournalEntry& entry);
