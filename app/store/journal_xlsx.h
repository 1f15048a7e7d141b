#pragma once
// The commissioning journal as a workbook for the office. The CSV stays the
// record; this reads it and writes an .xlsx anew: numbers as numbers, the date
// and time as a date, the header frozen with a filter, each column as wide as
// its longest text. A spreadsheet set to any language opens it as columns.

#include <string>

// The name a save dialog proposes.
inline constexpr const char* kJournalXlsxName = "krt-n56-journal.xlsx";

// Writes the journal at csv_path as a workbook at xlsx_path, through a file
// beside it that takes its place only when whole, so a failure leaves what was
// there. A journal that is missing or cannot be read raises
// "Журнал наладки не прочитан: <path>: <reason>", a workbook that cannot be
// written "Журнал наладки не сохранён: <path>: <reason>" (both kFile, logged).
void WriteJournalXlsx(const std::string& csv_path, const std::string& xlsx_path);
