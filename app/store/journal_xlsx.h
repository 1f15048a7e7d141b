#pragma once
// The commissioning journal as a workbook for the office. The CSV stays the
// record; this reads it as a stream and writes an .xlsx anew through
// TXlsxBook (app/store/xlsx_book.h): numbers as numbers, the date and time as
// a date, the header frozen with a filter, printable. A spreadsheet set to
// any language opens it as columns, and memory stays a few megabytes
// whatever the journal's length.

#include <string>
#include <vector>

#include "app/store/xlsx_book.h"
#include "platform/catalogue.h"

// The name a save dialog proposes.
inline constexpr const char* kJournalXlsxName = "krt-n56-journal.xlsx";

// Writes the journal at csv_path as a workbook at xlsx_path, as TOutputFile
// writes (a device, a FIFO, a folder or a planted link at the path is
// refused and left as it was; a failure leaves what was there). A journal
// that is missing or cannot be read raises
// "Журнал наладки не прочитан: <path>: <reason>", a workbook that cannot be
// written (a journal longer or wider than a sheet among the reasons)
// "Журнал наладки не сохранён: <path>: <reason>" (both kFile, logged).
// Returns what had to change to make the cells valid (TXlsxBook::Notes),
// for the caller to show; they are logged as warnings too.
std::vector<std::string> WriteJournalXlsx(const std::string& csv_path,
                                          const std::string& xlsx_path);

// The workbook's sheet and its columns: the journal's header, each with its
// type, in the run's language (the file's own header stays Russian).
inline constexpr const char* kJournalSheet = N_("Журнал наладки");
std::vector<TXlsxColumn> JournalXlsxColumns();
// The index of the journal's result column in its header; its words are
// shown by JournalResultText.
inline constexpr size_t kJournalResultColumn = 9;
