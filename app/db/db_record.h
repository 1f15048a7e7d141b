#pragma once
// A record for the shared database: its kind (which is its table), an id made
// at the bench, who made it where and when, and the kind's own values. A
// record stays text from the bench to the server; the server gives each value
// its column's type. Nothing here fails but NewRecordId, which raises.

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

struct TDbColumn {
  const char* name;
  const char* type;  // as CREATE TABLE takes it
};

// One kind of record and its table. Every table also has the columns of
// DbCommonColumns, first.
struct TDbKind {
  const char* table;
  std::vector<TDbColumn> columns;
};

// id uuid (the key), bench, os_user, recorded_at timestamptz, demo boolean.
const std::vector<TDbColumn>& DbCommonColumns();

struct TDbRecord {
  std::string table;  // its kind's
  std::string id;     // NewRecordId()
  std::string bench;  // the host's name
  std::string user;   // the OS user's
  std::string time;   // DbTimeText
  bool demo = false;
  // The kind's columns in order; none (or empty) is NULL.
  std::vector<std::optional<std::string>> values;
};

// A random (version 4) UUID from the system's source; raises kOs when it fails.
std::string NewRecordId();
// "2026-12-17 16:20:05.120+03:00": the local time with its zone, as the
// server's timestamptz reads it.
std::string DbTimeText(const platform::LocalTime& time);
// A record of kind with the bench's host and user and the time, a new id.
TDbRecord NewDbRecord(const TDbKind& kind, const platform::LocalTime& time, bool demo,
                      std::vector<std::optional<std::string>> values);

// The record as the outbox's CSV has it: table, id, bench, user, time, demo
// ("1" or "0"), the values, none as an empty field.
std::vector<std::string> OutboxFields(const TDbRecord& record);
// Its record back; nullopt for fields that are not one.
std::optional<TDbRecord> ParseOutboxFields(std::vector<std::string> fields);
