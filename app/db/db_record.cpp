/*
 * Builds the database's records and turns them into outbox fields and back. NewDbRecord gives each
 * record a fresh random UUID, the host and user, and the time as timestamptz text. OutboxFields
 * flattens a record into six fixed fields followed by its values. ParseOutboxFields checks those
 * fixed fields and rebuilds the record. It is the only step that can refuse input, and it does so
 * by returning nullopt.
 */
#include "app/db/db_record.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>

#include "log/failure.h"
#include "platform/catalogue.h"
#include "platform/identity.h"
#include "platform/os_error.h"

namespace {

// table, id, bench, user, time, demo.
constexpr size_t kFixedFields = 6;

}  // namespace

const std::vector<TDbColumn>& DbCommonColumns() {
  static const std::vector<TDbColumn> kColumns = {{"id", "uuid PRIMARY KEY"},
                                                  {"bench", "text NOT NULL"},
                                                  {"os_user", "text NOT NULL"},
                                                  {"recorded_at", "timestamptz NOT NULL"},
                                                  {"demo", "boolean NOT NULL"}};
  return kColumns;
}

std::string NewRecordId() {
  uint8_t b[16];
  if (!platform::RandomBytes(b, sizeof b))
    RaiseLog(Exception(N_("Нет случайных чисел для записи журнала: {}"),
                       {platform::ErrorText(platform::LastError())}, FailureKind::kOs),
             llError);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // the RFC's variant
  return fmt::format(
      "{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-"
      "{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
      b[15]);
}

std::string DbTimeText(const platform::LocalTime& t) {
  // The sign comes from the signed offset and the hours and minutes from its absolute value. An
  // offset of -210 minutes gives "-03:30".
  const int offset = std::abs(t.utc_offset_minutes);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", t.year, t.month,
                     t.day, t.hour, t.minute, t.second, t.millisecond,
                     t.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
}

TDbRecord NewDbRecord(const TDbKind& kind, const platform::LocalTime& time, bool demo,
                      std::vector<std::optional<std::string>> values) {
  // Static, so the host and user are read once, on the first call, and reused for the rest of the
  // process.
  static const std::string kBench = platform::HostName();
  static const std::string kUser = platform::UserName();
  return {kind.table, NewRecordId(), kBench, kUser, DbTimeText(time), demo, std::move(values)};
}

std::vector<std::string> OutboxFields(const TDbRecord& r) {
  std::vector<std::string> fields = {r.table, r.id, r.bench, r.user, r.time, r.demo ? "1" : "0"};
  // A NULL value becomes an empty field, so it cannot be told apart from an empty string once
  // written.
  for (const auto& value : r.values) fields.push_back(value.value_or(std::string()));
  return fields;
}

std::optional<TDbRecord> ParseOutboxFields(std::vector<std::string> f) {
  // A valid record has at least the six fixed fields, a non-empty table, a 36-character id and a
  // demo flag of exactly "0" or "1". Any further fields are values.
  if (f.size() < kFixedFields || f[0].empty() || f[1].size() != 36 || (f[5] != "0" && f[5] != "1"))
    return std::nullopt;
  TDbRecord r{std::move(f[0]),
              std::move(f[1]),
              std::move(f[2]),
              std::move(f[3]),
              std::move(f[4]),
              f[5] == "1",
              {}};
  for (size_t i = kFixedFields; i < f.size(); ++i)
    r.values.push_back(f[i].empty() ? std::nullopt : std::optional(std::move(f[i])));
  return r;
}
