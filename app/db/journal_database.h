#pragma once
// The commissioning journal in the shared database, for one program's run:
// while a TJournalDatabase lives, every record WriteJournal takes also goes,
// whole and flushed to disk, into the outbox beside the journal, as do the
// inventories handed to RecordInventory, and the sender takes the outbox to
// the server in the background. A build without
// the database (DatabaseInBuild() false) starts none and says so.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/db/db_sender.h"
#include "app/db/inventory_record.h"
#include "app/db/outbox.h"

class TIniFile;

class TJournalDatabase {
 public:
  // folder: the journal's (ending with its separator). demo: the records say
  // they came from the demo. changed: as for TDbSender.
  TJournalDatabase(std::string conninfo, const std::string& folder, bool demo,
                   std::function<void()> changed = {});
  // Ends the copy, then the sender (which waits a moment for records in flight).
  ~TJournalDatabase();
  TJournalDatabase(const TJournalDatabase&) = delete;
  TJournalDatabase& operator=(const TJournalDatabase&) = delete;

  const TOutbox& Outbox() const { return outbox_; }
  TDbSender& Sender() { return *sender_; }
  const std::string& Conninfo() const { return conninfo_; }

  // One line of an inventory run into the outbox, then the sender woken.
  // Empty when it is on the disk, else the failure's text (logged). Never raises.
  std::string RecordInventory(const TInventoryRun& run, const TInventoryLine& line,
                              const std::vector<TInventoryRow>& rows);

  // The records waiting and the time of the oldest ("dd.mm.yyyy hh:nn:ss").
  size_t Waiting(std::string* since = nullptr) const;
  // "" when the server refused none, else
  // "Отвергнуто базой данных: M, отложены в <side file>".
  std::string SetAsideNote() const;
  // For the window: "" when none waits and none was refused, else
  // "Не отправлено в базу данных: N (с dd.mm.yyyy hh:nn:ss)", the set-aside
  // note after it.
  std::string WaitingNote() const;

 private:
  const std::string conninfo_;
  const bool demo_;
  TOutbox outbox_;
  std::unique_ptr<TDbSender> sender_;
};

// [Journal] Database= of ini: its journal started, or null when it is empty.
// A string libpq does not take, or a build without the database: null, and
// the problem logged and left in warning.
std::unique_ptr<TJournalDatabase> StartJournalDatabase(const TIniFile& ini,
                                                       const std::string& folder, bool demo,
                                                       std::string& warning,
                                                       std::function<void()> changed = {});
