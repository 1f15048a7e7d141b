/*
 * Builds, reads and writes CSV files that several processes may append to at once. Records are
 * built field by field, quoting where needed. AppendCsv opens the file shared and takes
 * TAppendLock. It then cuts back any trailing fragment found by WholeRecordsEnd, writes the header
 * only into an empty file, and takes back a write that landed only in part. EmptyCsvIf reads under
 * the same lock and parses with TCsvParser, a byte-at-a-time state machine. WriteCsv replaces a
 * file whole through TOutputFile.
 */
#include "app/store/csv.h"

#include <chrono>
#include <utility>

#include "app/store/output_file.h"
#include "log/failure.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "platform/shared_file.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Appends take milliseconds; a lock held longer belongs to a writer that hangs,
// and then the record goes in without it rather than not at all.
constexpr auto kLockWait = std::chrono::seconds(10);
// The retry interval; with the ten-second deadline this is at most about five thousand tries.
constexpr int kLockRetryMs = 2;

std::string CsvField(const std::string& text) {
  // A field is quoted only when it holds a comma, a quote, CR or LF; for example a"b becomes
  // "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Always returns false, so a caller can return Fail(...) in one step. It reads the last system
// error, so it must follow the failing call directly.
bool Fail(const std::string& path, std::string& error) {
  error = path + ": " + platform::ErrorText(platform::LastError());
  return false;
}

// The lock every appender takes while it lives; nothing when it could not be had in time.
class TAppendLock {
 public:
  explicit TAppendLock(platform::NativeHandle file) : file_(file) {
    // TryLockFile is polled until the deadline. After a timeout locked_ stays false and the caller
    // goes on without the lock.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (!(locked_ = platform::TryLockFile(file, platform::LockKind::kExclusive)) &&
           std::chrono::steady_clock::now() < deadline)
      platform::SleepMs(kLockRetryMs);
  }
  ~TAppendLock() {
    // Unlocks only what this object locked.
    if (locked_) platform::UnlockFile(file_);
  }
  TAppendLock(const TAppendLock&) = delete;
  TAppendLock& operator=(const TAppendLock&) = delete;

 private:
  platform::NativeHandle file_;
  bool locked_ = false;
};

// The size of the file once a fragment at its end is cut back; -1 on failure.
int64_t WithoutFragment(platform::NativeHandle file, int64_t size) {
  char last = 0;
  if (size == 0) return 0;
  if (!platform::ReadAt(file, &last, 1, size - 1)) return -1;
  // A file ending in LF holds only whole records, so in the common case just its last byte is
  // read.
  if (last == '\n') return size;
  std::string content(static_cast<size_t>(size), '\0');
  if (!platform::ReadAt(file, content.data(), content.size(), 0)) return -1;
  const auto whole = static_cast<int64_t>(WholeRecordsEnd(content));
  // For example, "a,b\r\nc," (7 bytes) is cut to 5 bytes, dropping the unfinished "c,".
  return platform::TruncateFile(file, whole) ? whole : -1;
}

// The file as its appenders open it: record by record, so a fragment at the
// end is found by reading it, and other writers may hold it open meanwhile.
// Invalid with the reason in error when it cannot be opened.
platform::FileHandle OpenShared(const std::string& path, std::string& error) {
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  platform::FileHandle file = platform::OpenRegularForAppend(path, refusal, true);
  // A refusal, such as a path that is not a regular file, is reported with its own text and is
  // checked before validity; otherwise the system error is reported.
  if (refusal != platform::OpenRefusal::kNone)
    error = path + ": " + platform::RefusalText(refusal);
  else if (!file.Valid())
    Fail(path, error);
  return file;
}

}  // namespace

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += CsvField(fields[i]);
  }
  // An empty field list gives just "\r\n".
  return record + "\r\n";
}

std::string CsvText(const std::string& text) {
  // For example, "-5" becomes "'-5"; an empty text is returned as it is.
  if (text.empty() || std::string_view("=+-@\t\r").find(text[0]) == std::string_view::npos)
    return text;
  return "'" + text;
}

size_t WholeRecordsEnd(std::string_view csv) {
  size_t end = 0;
  bool quoted = false;
  for (size_t i = 0; i < csv.size(); ++i) {
    // Every quote toggles the state, so a doubled quote leaves it unchanged, and a line break
    // inside quotes ends no record. For a,"x\ny"\nb the result is just after the second LF.
    if (csv[i] == '"') quoted = !quoted;
    if (csv[i] == '\n' && !quoted) end = i + 1;
  }
  return end;
}

TCsvParser::TCsvParser(RecordSink sink, size_t max_field, size_t max_record, size_t max_fields)
    : sink_(std::move(sink)),
      max_field_(max_field),
      max_record_(max_record),
      max_fields_(max_fields) {}

void TCsvParser::Keep(char c) {
  // Once either limit is reached, further bytes of the field are dropped silently; record_bytes_
  // counts only the bytes kept.
  if (field_.size() < max_field_ && record_bytes_ < max_record_) {
    field_ += c;
    ++record_bytes_;
  }
}

void TCsvParser::EndField() {
  // Fields beyond max_fields_ are dropped. field_ is cleared after the move because a moved-from
  // string's content is unspecified.
  if (record_.size() < max_fields_) record_.push_back(std::move(field_));
  field_.clear();
  state_ = State::kFieldStart;
}

void TCsvParser::EndRecord() {
  EndField();
  // The sink may move the record away, as ParseCsv does; record_ is cleared afterwards either way.
  sink_(record_);
  record_.clear();
  record_bytes_ = 0;
  started_ = false;
}

void TCsvParser::Feed(std::string_view piece) {
  for (const char c : piece) {
    // A byte-order mark is skipped only whole and only first.
    if (at_start_) {
      // Matching bytes of the mark are held back. On the first mismatch, the bytes matched so far
      // are fed again as data, with at_start_ already false, and then the current byte is handled.
      // For example, a leading 0xEF followed by 'a' keeps both bytes as data.
      if (static_cast<unsigned char>(c) == static_cast<unsigned char>(kUtf8Bom[bom_seen_])) {
        if (++bom_seen_ == kUtf8Bom.size()) at_start_ = false;
        continue;
      }
      at_start_ = false;
      const std::string matched(kUtf8Bom.substr(0, std::exchange(bom_seen_, 0)));
      Feed(matched);
    }
    const bool lf_after_cr = c == '\n' && after_cr_;
    after_cr_ = c == '\r';
    // CR LF counts as one line, and breaks inside quotes count too, so quote_line_ names the line
    // in the file.
    if ((c == '\n' && !lf_after_cr) || c == '\r') ++line_;
    if (state_ == State::kQuoteInQuoted) {
      if (c == '"') {
        Keep(c);
        state_ = State::kQuoted;
        continue;
      }
      // Any byte other than a second quote closes the quotes and is handled as plain below, so
      // "ab"c reads as abc.
      state_ = State::kPlain;  // the quotes closed; what follows is plain
    }
    if (state_ == State::kQuoted) {
      if (c == '"')
        state_ = State::kQuoteInQuoted;
      else
        Keep(c);
      continue;
    }
    // An LF after a CR is skipped only outside quotes; inside quotes the quoted branch above has
    // kept it already.
    if (lf_after_cr) continue;  // the CR ended the record already
    if (c == '\n' || c == '\r') {
      EndRecord();
    } else if (c == ',') {
      started_ = true;
      EndField();
    } else if (c == '"' && state_ == State::kFieldStart) {
      started_ = true;
      state_ = State::kQuoted;
      quote_line_ = line_;
    } else {
      started_ = true;
      state_ = State::kPlain;
      Keep(c);
    }
  }
}

bool TCsvParser::Finish(size_t& bad_line) {
  // A text shorter than the mark that matched only part of it is replayed as data.
  if (at_start_ && bom_seen_ > 0) {
    at_start_ = false;
    const std::string matched(kUtf8Bom.substr(0, std::exchange(bom_seen_, 0)));
    Feed(matched);
  }
  // An unclosed quote emits no last record; the records before it have already reached the sink.
  if (state_ == State::kQuoted) {
    bad_line = quote_line_;
    return false;
  }
  // The last record is emitted only if it began, so a final line break adds no empty record.
  if (started_) EndRecord();
  return true;
}

bool ParseCsv(std::string_view csv, std::vector<std::vector<std::string>>& records,
              size_t& bad_line) {
  records.clear();
  TCsvParser parser(
      [&](std::vector<std::string>& record) { records.push_back(std::move(record)); });
  parser.Feed(csv);
  return parser.Finish(bad_line);
}

bool AppendCsv(const std::string& path, const std::vector<std::string>& header,
               std::string_view records, std::string& error, CsvFlush flush) {
  const platform::FileHandle file = OpenShared(path, error);
  if (!file.Valid()) return false;
  // Size, cut and header choice all happen under the lock, so two appenders never both find the
  // file empty.
  const TAppendLock lock(file.Get());
  int64_t size = platform::FileSize(file.Get());
  if (size >= 0) size = WithoutFragment(file.Get(), size);
  if (size < 0) return Fail(path, error);
  // Whoever finds the file empty under the lock writes the header: exactly one does.
  const std::string head = size == 0 ? std::string(kUtf8Bom) + CsvRecord(header) : std::string();
  const std::string_view pieces[] = {head, records};
  uint64_t written = 0;
  if (platform::WriteAllCounted(file.Get(), pieces, written) &&
      (flush == CsvFlush::kNo || platform::SyncData(file.Get())))
    return true;
  // The reason is kept before the truncation, which could replace the last error.
  const int reason = platform::LastError();
  // What landed is no whole record: the next one must not be glued to it.
  if (written > 0) platform::TruncateFile(file.Get(), size);
  error = path + ": " + platform::ErrorText(reason);
  return false;
}

bool EmptyCsvIf(const std::string& path, const std::function<bool(const TCsvRecords&)>& empty_if,
                std::string& error) {
  // A missing file is not created; that counts as success.
  if (!platform::FileExists(path)) return true;
  const platform::FileHandle file = OpenShared(path, error);
  if (!file.Valid()) return false;
  const TAppendLock lock(file.Get());
  const int64_t size = platform::FileSize(file.Get());
  if (size < 0) return Fail(path, error);
  std::string content(static_cast<size_t>(size), '\0');
  if (size > 0 && !platform::ReadAt(file.Get(), content.data(), content.size(), 0))
    return Fail(path, error);
  // A fragment at the end is left out before parsing, as AppendCsv would cut it.
  content.resize(WholeRecordsEnd(content));
  TCsvRecords records;
  size_t bad_line = 0;
  ParseCsv(content, records, bad_line);
  // When the predicate declines, the file is left untouched.
  if (!empty_if(records)) return true;
  if (!platform::TruncateFile(file.Get(), 0) || !platform::SyncData(file.Get()))
    return Fail(path, error);
  return true;
}

bool WriteCsv(const std::string& path, const std::vector<std::string>& header,
              std::string_view records, std::string& error) {
  // Any Exception while opening, writing or committing becomes the message returned in error.
  try {
    TOutputFile out(path, "{}: {}");
    const std::string head = std::string(kUtf8Bom) + CsvRecord(header);
    const std::string_view pieces[] = {head, records};
    if (!platform::WriteAll(out.Handle(), pieces))
      out.Fail(platform::ErrorText(platform::LastError()));
    out.Commit();
    return true;
  } catch (const Exception& e) {
    error = e.Message();
    return false;
  }
}
