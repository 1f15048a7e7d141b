#pragma once
// The records on their way to the database, in two files beside the journal
// that every program of the bench shares: "krt-n56-outbox.csv", each record
// appended whole and flushed to disk before Append returns, and
// "krt-n56-outbox-sent.csv", the ids the server confirmed. A record is waiting
// while its id is not confirmed; once none waits both files are emptied. A
// kill or a power cut loses no record that Append reported written: at worst
// a confirmed record is sent again, and the server keeps it once (its id).

#include <span>
#include <string>
#include <vector>

#include "app/db/db_record.h"

class TOutbox {
 public:
  // The two files in folder (ending with its separator).
  explicit TOutbox(const std::string& folder);

  const std::string& Path() const { return path_; }

  // Empty when the record is on the disk; else the failure's text,
  // "Запись для базы данных не сохранена: <path>: <reason>" (logged).
  std::string Append(const TDbRecord& record) const;
  // Several records in one write and one flush: all or, at worst, a whole
  // first part of them (a kill between).
  std::string Append(std::span<const TDbRecord> records) const;

  // The records waiting, oldest first. A file that cannot be read: none, and
  // its problem in problem when given (logged).
  std::vector<TDbRecord> Waiting(std::string* problem = nullptr) const;

  // Marks ids confirmed (flushed to disk), then empties both files when no
  // record waits. False with the failure's text in problem (logged).
  bool Confirm(const std::vector<std::string>& ids, std::string& problem) const;

 private:
  std::string path_;
  std::string sent_path_;
};
