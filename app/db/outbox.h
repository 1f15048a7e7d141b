#pragma once
// The records on their way to the database, in two files beside the journal
// that every program of the bench shares: "krt-n56-outbox.csv", each record
// appended whole and flushed to disk before Append returns, and
// "krt-n56-outbox-sent.csv", the ids the server confirmed. A record is waiting
// while its id is not confirmed; once none waits both files are emptied. A
// kill or a power cut loses no record that Append reported written: at worst
// a confirmed record is sent again, and the server keeps it once (its id).
// A record the server refuses for good is set aside, whole with the server's
// reason, in "krt-n56-outbox-rejected.csv", which only the user empties.

#include <span>
#include <string>
#include <vector>

#include "app/db/db_record.h"

class TOutbox {
 public:
  // The two files in folder (ending with its separator).
  explicit TOutbox(const std::string& folder);

  const std::string& Path() const { return path_; }
  const std::string& RejectedPath() const { return rejected_path_; }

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
  // Only marks them: for a sender that confirms run after run and empties
  // once, at the end (Confirm with no ids).
  bool MarkSent(const std::vector<std::string>& ids, std::string& problem) const;

  // Appends record with reason to the side file (flushed to disk); the caller
  // then confirms its id. Empty, or the failure's text (logged). A kill in
  // between leaves it there twice at worst.
  std::string SetAside(const TDbRecord& record, const std::string& reason) const;
  // The records in the side file.
  size_t SetAsideCount() const;

 private:
  std::string path_;
  std::string sent_path_;
  std::string rejected_path_;
};
