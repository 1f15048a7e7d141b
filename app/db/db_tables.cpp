/*
 * Makes the server's tables and inserts records into them through TPgLink. EnsureTables checks
 * each table with to_regclass and creates only the ones missing. It adds the schema version row
 * only when it made a table. InsertRecords builds one parameterised multi-row INSERT per batch.
 * The column list, the placeholders and the parameters all follow the same order: the common
 * columns first, then the kind's columns.
 */
#include "app/db/db_tables.h"

#include <string>

namespace {

// Parameters a statement takes at most (the protocol's limit is 65535).
constexpr size_t kMaxParams = 30000;

// The same order as the parameters that InsertRecords pushes for each row.
std::string ColumnList(const TDbKind& kind) {
  std::string list;
  for (const auto* columns : {&DbCommonColumns(), &kind.columns})
    for (const TDbColumn& c : *columns) list += (list.empty() ? "" : ", ") + std::string(c.name);
  return list;
}

std::string CreateTable(const TDbKind& kind) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kind.table + " (";
  for (const auto* columns : {&DbCommonColumns(), &kind.columns})
    for (const TDbColumn& c : *columns) sql += std::string(c.name) + " " + c.type + ", ";
  // stored_at is filled in by the server when the row arrives, so it takes no parameter.
  return sql + "stored_at timestamptz NOT NULL DEFAULT now())";
}

bool Exists(TPgLink& link, const char* table, TDbProblem& problem) {
  std::vector<TPgRow> rows;
  problem = link.Exec("SELECT to_regclass($1) IS NOT NULL", {table}, kDbStatementLimitMs, &rows);
  // Any failure, or a reply with no row or with no "t", counts as not found, and the caller looks
  // at problem to tell these cases apart.
  return !problem && !rows.empty() && rows[0][0] == "t";
}

}  // namespace

TDbProblem EnsureTables(TPgLink& link, const std::vector<const TDbKind*>& kinds) {
  // Made only when missing: a user who may write but not create finds them
  // made by the database's owner. A layout that gained tables says so by its
  // version's row; none is ever changed or dropped.
  bool made = false;
  auto ensure = [&](const char* table, const std::string& create) {
    TDbProblem problem;
    // A table that exists, or a failed check, ends here without creating anything.
    if (Exists(link, table, problem) || problem) return problem;
    made = true;
    return link.Exec(create, {}, kDbStatementLimitMs);
  };
  if (TDbProblem p = ensure("krt_schema_version",
                            "CREATE TABLE IF NOT EXISTS krt_schema_version (version integer "
                            "PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())"))
    return p;
  for (const TDbKind* kind : kinds)
    if (TDbProblem p = ensure(kind->table, CreateTable(*kind))) return p;
  // With every table already there, no version row is written, so a user without INSERT on
  // krt_schema_version can still send.
  if (!made) return {};
  return link.Exec(
      "INSERT INTO krt_schema_version (version) VALUES ($1) ON CONFLICT (version) DO NOTHING",
      {std::to_string(kDbSchemaVersion)}, kDbStatementLimitMs);
}

TDbProblem InsertRecords(TPgLink& link, const TDbKind& kind, std::span<const TDbRecord> records) {
  const size_t width = DbCommonColumns().size() + kind.columns.size();
  // Rows per statement keep the parameters within kMaxParams. The inventory kind has 5 common
  // columns and 10 of its own, so width is 15 and a statement takes 2000 rows, or 30000
  // parameters.
  const size_t per_statement = kMaxParams / width;
  for (size_t first = 0; first < records.size(); first += per_statement) {
    const auto batch = records.subspan(first, std::min(per_statement, records.size() - first));
    std::string sql =
        std::string("INSERT INTO ") + kind.table + " (" + ColumnList(kind) + ") VALUES ";
    TPgParams params;
    params.reserve(batch.size() * width);
    for (const TDbRecord& r : batch) {
      sql += params.empty() ? "(" : ", (";
      for (size_t i = 0; i < width; ++i)
        sql += (i ? ", $" : "$") + std::to_string(params.size() + i + 1);
      sql += ")";
      for (const std::string* value : {&r.id, &r.bench, &r.user, &r.time})
        params.emplace_back(*value);
      params.emplace_back(r.demo ? "true" : "false");
      for (size_t i = 0; i < kind.columns.size(); ++i)
        params.push_back(i < r.values.size() ? r.values[i] : std::nullopt);
    }
    // A record sent again after an unconfirmed try is skipped on its id, so each one is stored
    // once.
    sql += " ON CONFLICT (id) DO NOTHING";
    if (TDbProblem problem = link.Exec(sql, params, kDbStatementLimitMs)) return problem;
  }
  return {};
}
