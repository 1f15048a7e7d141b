/*
 * Defines the two inventory tables and turns one line of an inventory run into records for them.
 * NewInventoryRun makes the run's id and start time once, and InventoryRecords copies them into
 * every record. Each row becomes an krt_inventory record, and the line's summary becomes a final
 * krt_inventory_line record. The values follow each kind's column order.
 */
#include "app/db/inventory_record.h"

#include <fmt/format.h>

#include "app/text/value_text.h"

const TDbKind& InventoryKind() {
  static const TDbKind kKind{"krt_inventory",
                             {{"run_id", "uuid NOT NULL"},
                              {"run_started_at", "timestamptz NOT NULL"},
                              {"line", "text NOT NULL"},
                              {"address", "smallint"},
                              {"serial_number", "bigint"},
                              {"version", "text"},
                              {"displacement_mm", "double precision"},
                              {"temperature_c", "double precision"},
                              {"result", "text NOT NULL"},
                              {"message", "text"}}};
  return kKind;
}

const TDbKind& InventoryLineKind() {
  static const TDbKind kKind{"krt_inventory_line",
                             {{"run_id", "uuid NOT NULL"},
                              {"run_started_at", "timestamptz NOT NULL"},
                              {"line", "text NOT NULL"},
                              {"sensors", "integer NOT NULL"},
                              {"collisions", "integer NOT NULL"},
                              {"failure", "text"},
                              {"stopped", "boolean NOT NULL"},
                              {"seconds", "double precision NOT NULL"}}};
  return kKind;
}

TInventoryRun NewInventoryRun() {
  return {NewRecordId(), DbTimeText(platform::LocalNow())};
}

std::vector<TDbRecord> InventoryRecords(const TInventoryRun& run, const TInventoryLine& line,
                                        const std::vector<TInventoryRow>& rows, bool demo) {
  using Value = std::optional<std::string>;
  // One time for all of the line's records, so they share recorded_at.
  const platform::LocalTime now = platform::LocalNow();
  std::vector<TDbRecord> records;
  records.reserve(rows.size() + 1);
  for (const TInventoryRow& row : rows) {
    const bool found = row.result == TInventoryResult::kFound;
    // The sensor's readings are kept only for a found row. Any other result stores NULL in those
    // columns.
    auto value = [&](std::string text) { return found ? Value(std::move(text)) : std::nullopt; };
    records.push_back(
        NewDbRecord(InventoryKind(), now, demo,
                    {run.id, run.time, row.line,
                     row.address != 0 ? Value(std::to_string(row.address)) : std::nullopt,
                     value(std::to_string(row.serial_number)), value(VersionText(row.version)),
                     value(fmt::format("{}", row.l)), value(fmt::format("{}", row.t)),
                     InventoryResultName(row.result), found ? std::nullopt : Value(row.message)}));
  }
  // The summary comes after the rows, so a line with no rows still gets one record.
  records.push_back(NewDbRecord(
      InventoryLineKind(), now, demo,
      {run.id, run.time, line.line, std::to_string(line.sensors), std::to_string(line.collisions),
       line.failure.empty() ? std::nullopt : Value(line.failure), line.stopped ? "true" : "false",
       fmt::format("{}", line.seconds)}));
  return records;
}
