#pragma once
// Files for spreadsheets: RFC 4180 records in UTF-8 with a byte-order mark,
// which LibreOffice Calc and Excel both read as UTF-8.

#include <string>
#include <string_view>
#include <vector>

// One record: fields separated by commas, a field quoted (its quotes doubled)
// when it holds a comma, a quote or a line break; ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// Appends records (CsvRecord texts) to the file at path; a file that is new or
// empty gets the byte-order mark and the header record first. false with the
// reason in error when it cannot be written.
bool AppendCsv(const std::string& path, const std::vector<std::string>& header,
               std::string_view records, std::string& error);

// Writes the file anew: the byte-order mark, the header record, the records.
bool WriteCsv(const std::string& path, const std::vector<std::string>& header,
              std::string_view records, std::string& error);
