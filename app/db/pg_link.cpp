/*
 * Wraps libpq's nonblocking interface so that each network wait goes through Wait, bounded by one
 * steady-clock deadline per call and cut short by the stop event. Connect drives PQconnectPoll
 * until it finishes; Exec sends a parameterised statement, flushes it, collects every result and
 * maps the last one's SQLSTATE to a DbFailure. Lost closes the connection on transport failures,
 * so Connected() turns false and a later Connect starts afresh. The free functions parse a
 * connection string to check it or to mask its password without showing its text.
 */
#include "app/db/pg_link.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstring>

#include "platform/os_error.h"
#include "platform/socket_wait.h"
#include "platform/tr_format.h"

namespace {

// Steady clock, so a change of the wall clock neither stretches nor cuts a deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// libpq's messages span lines with tabs; a log line and a status line take one.
std::string OneLine(const char* text) {
  // Example: "a\n\tb \n" gives "a b": newlines, tabs and returns become spaces, runs of spaces
  // collapse to one, a leading space is dropped and trailing ones are trimmed below.
  std::string line;
  for (const char* p = text ? text : ""; *p; ++p) {
    const char c = (*p == '\n' || *p == '\t' || *p == '\r') ? ' ' : *p;
    if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

struct TOptionsFree {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using TOptions = std::unique_ptr<PQconninfoOption, TOptionsFree>;

TOptions ParseConninfo(const std::string& conninfo) {
  char* error = nullptr;
  // Null when libpq cannot parse the string; otherwise released through PQconninfoFree when the
  // pointer goes.
  TOptions options(PQconninfoParse(conninfo.c_str(), &error));
  // The message quotes the string, password and all: never shown.
  if (error) PQfreemem(error);
  return options;
}

// A statement's failure by its SQLSTATE: a missing right, values the server
// will never take (data exceptions, class 22; integrity constraints, class
// 23), or anything else, which may pass another time.
DbFailure FailureOfState(const char* state) {
  // No SQLSTATE at all counts as kServer, which may pass later. Examples: "42501" gives
  // kPrivilege, "23505" kRejected, "40001" kServer.
  if (!state) return DbFailure::kServer;
  if (std::strcmp(state, "42501") == 0) return DbFailure::kPrivilege;
  if (std::strncmp(state, "22", 2) == 0 || std::strncmp(state, "23", 2) == 0)
    return DbFailure::kRejected;
  return DbFailure::kServer;
}

struct TResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using TResult = std::unique_ptr<PGresult, TResultFree>;

}  // namespace

bool DatabaseInBuild() {
  return true;
}

std::string MaskedConninfo(const std::string& conninfo) {
  const TOptions options = ParseConninfo(conninfo);
  if (!options) return "(строка подключения не разобрана)";
  std::string masked;
  // libpq's option array ends at an entry with a null keyword. Options without a value are
  // skipped, so "host=h password=p" gives "host=h password=***".
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    if (!masked.empty()) masked += ' ';
    masked +=
        std::string(o->keyword) + "=" + (std::strcmp(o->keyword, "password") == 0 ? "***" : o->val);
  }
  return masked;
}

std::string ConninfoProblem(const std::string& conninfo, bool shown) {
  const TOptions options = ParseConninfo(conninfo);
  if (!options)
    return platform::FormatShown(
        shown,
        N_("строка подключения не разобрана: ожидается URI postgresql://… или ключ=значение"));
  // A libpq without TLS (the Windows build's) names no TLS library; the modes
  // that demand TLS then cannot connect at all.
  if (PQsslAttribute(nullptr, "library")) return {};
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (std::strcmp(o->keyword, "sslmode") != 0 || !o->val) continue;
    const std::string mode = o->val;
    // Only modes that demand TLS are reported; disable, allow and prefer pass.
    if (mode == "require" || mode == "verify-ca" || mode == "verify-full")
      return platform::FormatShown(
          shown,
          N_("sslmode={}: в этой сборке нет TLS, соединение с базой данных не шифруется; уберите "
             "sslmode или подключайтесь через защищённый туннель"),
          mode);
  }
  return {};
}

TPgLink::~TPgLink() {
  Close();
}

void TPgLink::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

std::string TPgLink::User() const {
  return conn_ ? PQuser(conn_) : std::string();
}

TDbProblem TPgLink::Lost(DbFailure kind, std::string text) {
  Close();
  return {kind, std::move(text)};
}

TDbProblem TPgLink::Wait(bool for_write, int64_t deadline_ms) {
  // The time left is recomputed on every wait, so all waits of one Connect or Exec share a single
  // budget: of 5000 ms with 3000 spent, at most 2000 remain.
  const int64_t left = deadline_ms - NowMs();
  if (left <= 0) return {DbFailure::kConnect, "сервер не ответил вовремя"};
  switch (platform::WaitSocket(PQsocket(conn_), for_write, stop_, static_cast<int>(left))) {
    case platform::SocketWait::kReady:
      return {};
    case platform::SocketWait::kStop:
      return {DbFailure::kStopped, "программа завершается"};
    case platform::SocketWait::kTimeout:
      return {DbFailure::kConnect, "сервер не ответил вовремя"};
    case platform::SocketWait::kFailed:
      break;
  }
  // Reached only for kFailed: the system's text for its last error.
  return {DbFailure::kConnect, platform::ErrorText(platform::LastError())};
}

TDbProblem TPgLink::Connect(const std::string& conninfo, int timeout_ms) {
  Close();
  // The settings' string is expanded in place of dbname; what it sets itself wins.
  const char* keywords[] = {"application_name", "dbname", nullptr};
  const char* values[] = {"krt-n56", conninfo.c_str(), nullptr};
  conn_ = PQconnectStartParams(keywords, values, 1);
  if (!conn_) return {DbFailure::kConnect, "нет памяти для подключения"};
  const int64_t deadline = NowMs() + timeout_ms;
  // Starting as WRITING makes the first wait one for writability, which libpq asks for before the
  // first PQconnectPoll.
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (PQstatus(conn_) != CONNECTION_BAD && status != PGRES_POLLING_OK &&
         status != PGRES_POLLING_FAILED) {
    if (TDbProblem waited = Wait(status == PGRES_POLLING_WRITING, deadline))
      return Lost(waited.kind, waited.text);
    status = PQconnectPoll(conn_);
  }
  // Nonblocking mode is what lets Exec's PQflush loop wait through Wait; failing to set it counts
  // as a failed connection.
  if (PQstatus(conn_) == CONNECTION_OK && PQsetnonblocking(conn_, 1) == 0) return {};
  // Asked for a password: whatever failed then, the login did.
  const bool login = PQconnectionNeedsPassword(conn_) || PQconnectionUsedPassword(conn_);
  return Lost(login ? DbFailure::kLogin : DbFailure::kConnect, OneLine(PQerrorMessage(conn_)));
}

TDbProblem TPgLink::Exec(const std::string& sql, const TPgParams& params, int timeout_ms,
                         std::vector<TPgRow>* rows) {
  if (!conn_) return {DbFailure::kConnect, "нет подключения"};
  std::vector<const char*> values;
  values.reserve(params.size());
  // A missing value is passed as a null pointer, which libpq sends as SQL NULL; null formats make
  // every parameter text.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                         values.data(), nullptr, nullptr, 0))
    return Lost(DbFailure::kServer, OneLine(PQerrorMessage(conn_)));
  const int64_t deadline = NowMs() + timeout_ms;
  // PQflush gives 1 while data remains unsent; input is consumed between waits so that replies the
  // server sends meanwhile cannot stall the send.
  for (int flushed; (flushed = PQflush(conn_)) != 0;) {
    if (flushed < 0) return Lost(DbFailure::kServer, OneLine(PQerrorMessage(conn_)));
    if (TDbProblem waited = Wait(true, deadline)) return Lost(waited.kind, waited.text);
    if (!PQconsumeInput(conn_)) return Lost(DbFailure::kServer, OneLine(PQerrorMessage(conn_)));
  }
  TResult last;
  // Every result is read until PQgetResult gives null, as libpq requires before the next
  // statement; only the last is kept.
  for (;;) {
    while (PQisBusy(conn_)) {
      if (TDbProblem waited = Wait(false, deadline)) return Lost(waited.kind, waited.text);
      if (!PQconsumeInput(conn_)) return Lost(DbFailure::kServer, OneLine(PQerrorMessage(conn_)));
    }
    TResult result(PQgetResult(conn_));
    if (!result) break;
    last = std::move(result);
  }
  // No result at all is treated as a fatal error.
  const ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    if (rows) {
      rows->clear();
      for (int r = 0; r < PQntuples(last.get()); ++r) {
        TPgRow& row = rows->emplace_back();
        for (int c = 0; c < PQnfields(last.get()); ++c)
          row.push_back(PQgetisnull(last.get(), r, c)
                            ? std::nullopt
                            : std::optional<std::string>(PQgetvalue(last.get(), r, c)));
      }
    }
    return {};
  }
  const char* state = last ? PQresultErrorField(last.get(), PG_DIAG_SQLSTATE) : nullptr;
  TDbProblem problem{FailureOfState(state),
                     OneLine(last ? PQresultErrorMessage(last.get()) : PQerrorMessage(conn_))};
  // A failure the server answered leaves the connection OK and it stays open; otherwise it is
  // dropped.
  if (PQstatus(conn_) != CONNECTION_OK) Close();
  return problem;
}
