/*
 * Links the local journal and the inventory to the database through an outbox and a background
 * sender. The constructor starts the sender and sets a journal copy callback, so every journal
 * entry is also appended to the outbox. RecordInventory appends in the same way. Both turn
 * failures into text and wake the sender only after a successful append. The notes report waiting
 * and set-aside counts for the window. StartJournalDatabase reads the setting and returns null,
 * with a warning where one applies, when the database cannot be used.
 */
#include "app/db/journal_database.h"

#include "app/db/journal_record.h"
#include "app/store/settings.h"
#include "app/text/tr.h"
#include "log/failure.h"
#include "log/log.h"

TJournalDatabase::TJournalDatabase(std::string conninfo, const std::string& folder, bool demo,
                                   std::function<void()> changed)
    : conninfo_(std::move(conninfo)), demo_(demo), outbox_(folder) {
  // The sender exists before the copy callback is set, because the callback wakes it.
  sender_ = std::make_unique<TDbSender>(
      conninfo_, outbox_,
      std::vector<const TDbKind*>{&JournalKind(), &InventoryKind(), &InventoryLineKind()},
      std::move(changed));
  SetJournalCopy([this](const TJournalEntry& entry) {
    std::string failure;
    try {
      failure = outbox_.Append(JournalRecord(entry, demo_));
    } catch (const Exception& e) {
      // Errors become returned text, so a failed copy reaches the caller as text and not as an
      // exception.
      failure = e.Message();
    }
    if (failure.empty()) sender_->Wake();
    return failure;
  });
}

TJournalDatabase::~TJournalDatabase() {
  // The callback is removed first, so no journal entry reaches outbox_ or sender_ while they are
  // being destroyed.
  SetJournalCopy({});
}

std::string TJournalDatabase::RecordInventory(const TInventoryRun& run, const TInventoryLine& line,
                                              const std::vector<TInventoryRow>& rows) {
  std::string failure;
  try {
    failure = outbox_.Append(InventoryRecords(run, line, rows, demo_));
  } catch (const Exception& e) {
    failure = e.Message();
  }
  if (failure.empty()) sender_->Wake();
  return failure;
}

size_t TJournalDatabase::Waiting(std::string* since) const {
  const std::vector<TDbRecord> waiting = outbox_.Waiting();
  if (since && !waiting.empty()) {
    // "yyyy-mm-dd hh:nn:ss…" as the journal's date reads.
    const std::string& t = waiting.front().time;
    *since = t.size() >= 19 ? t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " " +
                                  t.substr(11, 8)
                            : t;
  }
  return waiting.size();
}

std::string TJournalDatabase::SetAsideNote() const {
  const size_t count = outbox_.SetAsideCount();
  if (count == 0) return {};
  return TrFormat("Отвергнуто базой данных: {}, отложены в {}", count, outbox_.RejectedPath());
}

std::string TJournalDatabase::WaitingNote() const {
  std::string since;
  const size_t count = Waiting(&since);
  // The two parts are joined with "; ", and each is left out when its count is zero.
  std::string note = count ? TrFormat("Не отправлено в базу данных: {} (с {})", count, since) : "";
  if (const std::string aside = SetAsideNote(); !aside.empty())
    note += (note.empty() ? "" : "; ") + aside;
  return note;
}

std::unique_ptr<TJournalDatabase> StartJournalDatabase(const TIniFile& ini,
                                                       const std::string& folder, bool demo,
                                                       std::string& warning,
                                                       std::function<void()> changed) {
  const std::string conninfo = ReadJournalDatabase(ini);
  // With no setting, the journal stays local and no warning is given.
  if (conninfo.empty()) return nullptr;
  if (!DatabaseInBuild()) {
    Log->Write(kDatabaseNotInBuild, llError);
    warning = Tr(kDatabaseNotInBuild);
    return nullptr;
  }
  if (const std::string problem = ConninfoProblem(conninfo); !problem.empty()) {
    constexpr const char* kNotUsed =
        N_("[Journal] Database=: {}; журнал ведётся только на этом стенде");
    Log->Write(fmt::format(fmt::runtime(kNotUsed), problem), llError);
    // The log gets the untranslated problem, while the warning gets the text to be shown, asked
    // for with the second argument.
    warning = TrFormat(kNotUsed, ConninfoProblem(conninfo, true));
    return nullptr;
  }
  // The connection text is logged masked.
  Log->Write("База данных журнала: " + MaskedConninfo(conninfo), llInfo);
  return std::make_unique<TJournalDatabase>(conninfo, folder, demo, std::move(changed));
}
