#pragma once
// The journal's tables on the server: made when missing, never dropped or
// altered; and records stored once each whatever number of times they come.
// Table and column names are this program's own constants; every value goes
// as a parameter. Failures are returned (TDbProblem), never raised.

#include <span>
#include <vector>

#include "app/db/db_record.h"
#include "app/db/pg_link.h"

// The tables' layout this program writes, in "krt_schema_version": 1 the
// journal, 2 the inventory's tables added.
inline constexpr int kDbSchemaVersion = 2;
// How long one statement may take before the connection counts as lost.
inline constexpr int kDbStatementLimitMs = 15000;

// "krt_schema_version" and the table of each kind, made when missing.
TDbProblem EnsureTables(TPgLink& link, const std::vector<const TDbKind*>& kinds);

// INSERT … ON CONFLICT (id) DO NOTHING, many rows a statement.
TDbProblem InsertRecords(TPgLink& link, const TDbKind& kind, std::span<const TDbRecord> records);
