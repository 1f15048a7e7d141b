/*
 * Builds the database form of a commissioning journal entry: JournalKind fixes the krt_journal
 * columns and their SQL types once, and JournalRecord gives one value per column in that same
 * order, leaving a column empty when the entry has no reading for it.
 */
#include "app/db/journal_record.h"

#include <fmt/format.h>

const TDbKind& JournalKind() {
  // A function-local static, built on the first call and shared after it; the column order here
  // must match the order of values in JournalRecord.
  static const TDbKind kKind{"krt_journal",
                             {{"port", "text"},
                              {"serial_number", "bigint"},
                              {"version", "text"},
                              {"displacement_mm", "double precision"},
                              {"temperature_c", "double precision"},
                              {"old_address", "smallint"},
                              {"address_asked", "smallint"},
                              {"address_read", "smallint"},
                              {"result", "text NOT NULL"}}};
  return kKind;
}

TDbRecord JournalRecord(const TJournalEntry& e, bool demo) {
  const TReadings& r = e.readings;
  // The value only when the readings have that row; the text itself is built either way.
  auto read = [&](TRow row, std::string value) {
    return r.Has(row) ? std::optional(std::move(value)) : std::nullopt;
  };
  // Nine values, column by column: address_asked (e.new_address) and result are always filled,
  // matching result's NOT NULL, while an empty port becomes none.
  return NewDbRecord(
      JournalKind(), e.time, demo,
      {e.port.empty() ? std::nullopt : std::optional(e.port),
       read(kRowSN, std::to_string(r.serial_number)), read(kRowVer, VersionText(r.version)),
       read(kRowL, fmt::format("{}", r.l)), read(kRowT, fmt::format("{}", r.t)),
       read(kRowOldAddr, std::to_string(r.old_address)), std::to_string(e.new_address),
       r.new_address ? std::optional(std::to_string(*r.new_address)) : std::nullopt, e.result});
}
