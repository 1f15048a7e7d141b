#pragma once
// An inventory as the database keeps it: each row in "krt_inventory" and each
// line's summary in "krt_inventory_line", both with the run's id and start,
// so the office finds the latest inventory of every line, a line where no
// sensor answered among them. Raises kOs only when the system gives no random
// id (NewRecordId).

#include <string>
#include <vector>

#include "app/db/db_record.h"
#include "app/text/inventory_rows.h"
#include "platform/clock.h"

const TDbKind& InventoryKind();
const TDbKind& InventoryLineKind();

// One run of an inventory: every line of it carries these.
struct TInventoryRun {
  std::string id;    // NewRecordId()
  std::string time;  // DbTimeText of its start
};
TInventoryRun NewInventoryRun();

// A line's rows, then its summary, each a record of now.
std::vector<TDbRecord> InventoryRecords(const TInventoryRun& run, const TInventoryLine& line,
                                        const std::vector<TInventoryRow>& rows, bool demo);
