#pragma once
// Files for spreadsheets: RFC 4180 records in UTF-8 with a byte-order mark,
// which LibreOffice Calc and Excel both read as UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One record: fields separated by commas, a field quoted (its quotes doubled)
// when it holds a comma, a quote or a line break; ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// A text cell from outside (a port name, a failure's text): one that a
// spreadsheet would take for a formula (=, +, -, @, TAB, CR first) gets a
// leading apostrophe, so it shows as the text it is.
std::string CsvText(const std::string& text);

// Where the whole records of csv end: just after the last line break that is
// outside quotes; 0 when there is none.
size_t WholeRecordsEnd(std::string_view csv);

// The records of an RFC 4180 text as CsvRecord writes them (a leading
// byte-order mark skipped, CR LF or LF between records, quoted fields with
// their quotes doubled). False when a quote is never closed; then the records
// before it are in records and bad_line is the line where the field began.
bool ParseCsv(std::string_view csv, std::vector<std::vector<std::string>>& records,
              size_t& bad_line);

// Appends records (CsvRecord texts) to the file at path, which several
// processes may append to at once. Only a regular file is written, and opening
// it never waits. Under the lock every appender takes: a file that is empty
// gets the byte-order mark and the header first; a fragment left at its end
// (a writer killed mid-record) is cut back to the last whole record; a write
// that lands only in part is taken back. false with the reason in error when
// the records cannot be written. kToDisk: written through to the disk before
// it returns, for records that must outlast a power cut.
enum class CsvFlush { kNo, kToDisk };
bool AppendCsv(const std::string& path, const std::vector<std::string>& header,
               std::string_view records, std::string& error, CsvFlush flush = CsvFlush::kNo);

// Under the lock AppendCsv takes: the file's records (the header among them,
// a fragment at the end left out) go to empty_if, and when it says so the file
// is emptied and flushed to disk. A file that is missing is left so. false with
// the reason in error when the file cannot be read or emptied.
using TCsvRecords = std::vector<std::vector<std::string>>;
bool EmptyCsvIf(const std::string& path, const std::function<bool(const TCsvRecords&)>& empty_if,
                std::string& error);

// Writes the file anew: the byte-order mark, the header record, the records.
bool WriteCsv(const std::string& path, const std::vector<std::string>& header,
              std::string_view records, std::string& error);
