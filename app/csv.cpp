/*
 * Writes CSV files by appending to them or by replacing them. AppendCsv and WriteCsv both end in
 * WriteTo, which puts the optional byte-order mark and header together with the records in one
 * write. An open that fails and a write that fails are both reported as the path plus the system's
 * error text.
 */
#include "app/csv.h"

#include "platform/file.h"
#include "platform/os_error.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string CsvField(const std::string& text) {
  // A field with no comma, quote, CR or LF passes unchanged. Otherwise it is quoted with its
  // quotes doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

bool Fail(const std::string& path, std::string& error) {
  error = path + ": " + platform::ErrorText(platform::LastError());
  return false;
}

bool WriteTo(platform::FileHandle file, bool with_header, const std::string& path,
             const std::vector<std::string>& header, std::string_view records, std::string& error) {
  // WriteCsv passes the result of OpenForWriting unchecked, so the handle is checked here.
  if (!file.Valid()) return Fail(path, error);
  const std::string head = with_header ? std::string(kUtf8Bom) + CsvRecord(header) : std::string();
  const std::string_view pieces[] = {head, records};
  // One write: a journal that others append to never gets a record in halves.
  if (!platform::WriteAll(file.Get(), pieces)) return Fail(path, error);
  return true;
}

}  // namespace

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += CsvField(fields[i]);
  }
  return record + "\r\n";
}

bool AppendCsv(const std::string& path, const std::vector<std::string>& header,
               std::string_view records, std::string& error) {
  platform::FileHandle file = platform::OpenForAppend(path);
  if (!file.Valid()) return Fail(path, error);
  // A negative size is a failure. A size of 0 means the file was just made or was empty, so only
  // then does it get the mark and the header.
  const int64_t size = platform::FileSize(file.Get());
  if (size < 0) return Fail(path, error);
  return WriteTo(std::move(file), size == 0, path, header, records, error);
}

bool WriteCsv(const std::string& path, const std::vector<std::string>& header,
              std::string_view records, std::string& error) {
  return WriteTo(platform::OpenForWriting(path), true, path, header, records, error);
}
