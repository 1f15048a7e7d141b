#pragma once
// Files for spreadsheets: RFC 4180 records in UTF-8 with a byte-order mark,
// which LibreOffice Calc and Excel both read as UTF-8.

#include <cstdint>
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

// Reads RFC 4180 records piece by piece, as they come from a file of any
// size: a leading byte-order mark skipped, CR LF, LF or CR alone between
// records, quoted fields with their quotes doubled. Memory stays within the
// limits: a field keeps its first max_field bytes, a record its first
// max_record bytes (the fields after that come empty) and max_fields fields.
class TCsvParser {
 public:
  using RecordSink = std::function<void(std::vector<std::string>& record)>;
  explicit TCsvParser(RecordSink sink, size_t max_field = SIZE_MAX, size_t max_record = SIZE_MAX,
                      size_t max_fields = SIZE_MAX);
  void Feed(std::string_view piece);
  // The end of the text: the last record even without its line break. False
  // when a quote is never closed; bad_line is then the line its field began on.
  bool Finish(size_t& bad_line);

 private:
  void Keep(char c);
  void EndField();
  void EndRecord();

  enum class State { kFieldStart, kPlain, kQuoted, kQuoteInQuoted };
  RecordSink sink_;
  size_t max_field_, max_record_, max_fields_;
  State state_ = State::kFieldStart;
  std::vector<std::string> record_;
  std::string field_;
  size_t record_bytes_ = 0;
  bool started_ = false;   // the record has begun
  bool after_cr_ = false;  // the last character was a CR: an LF after it ends nothing more
  size_t bom_seen_ = 0;    // bytes of a leading byte-order mark matched so far
  bool at_start_ = true;
  size_t line_ = 1, quote_line_ = 1;
};

// The records of a whole text, as TCsvParser reads them. False when a quote is
// never closed; then the records before it are in records and bad_line is the
// line where the field began.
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

// Writes the file anew, as TOutputFile does (never a device, a FIFO or a
// planted link): the byte-order mark, the header record, the records. false
// with "<path>: <reason>" in error when it cannot.
bool WriteCsv(const std::string& path, const std::vector<std::string>& header,
              std::string_view records, std::string& error);
