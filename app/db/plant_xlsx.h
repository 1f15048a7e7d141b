#pragma once
// The plant's journal and inventory, read from the shared database, as the
// workbooks a bench makes of its own (journal_xlsx.h, inventory_xlsx.h) with
// the columns "Стенд" and "Пользователь" added: for the office. The journal is
// read through a cursor and written row by row, in constant memory. Every
// filter goes as a query parameter.
//
// Failures raise Exception (logged): the database's
// "Журнал завода не прочитан из базы данных: <what happened and what to do>"
// (kOther; a password never in it), the workbook's as TXlsxBook says (kFile).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/native_handle.h"

// The journal's records to take; none set: all of them.
struct TPlantFilter {
  std::optional<platform::LocalTime> since;  // recorded then or later (this machine's time)
  std::optional<int64_t> serial_number;
  std::optional<std::string> bench;  // the host's name, as recorded
};

// "2026-12-17", "2026-12-17 09:30" or "2026-12-17 09:30:05" as a local time;
// nullopt for anything else, a date that does not exist among it.
std::optional<platform::LocalTime> ParseSinceText(const std::string& text);

// The plant's journal, oldest first, as a workbook at xlsx_path. stop ends
// any wait at once. Returns what had to change in the cells (TXlsxBook::Notes).
std::vector<std::string> WritePlantJournalXlsx(const std::string& conninfo,
                                               const TPlantFilter& filter,
                                               const std::string& xlsx_path,
                                               platform::NativeHandle stop);

// The latest inventory of each line of each bench, as a workbook at xlsx_path.
std::vector<std::string> WritePlantInventoryXlsx(const std::string& conninfo,
                                                 const std::string& xlsx_path,
                                                 platform::NativeHandle stop);
