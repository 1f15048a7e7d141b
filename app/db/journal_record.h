#pragma once
// The commissioning journal's record as the database keeps it: table
// "krt_journal", the CSV's values typed (numbers as numbers, the addresses as
// smallint), none where the CSV is empty.

#include "app/db/db_record.h"
#include "app/store/journal.h"

const TDbKind& JournalKind();

// Raises kOs only when the system gives no random id (NewRecordId).
TDbRecord JournalRecord(const TJournalEntry& entry, bool demo);
