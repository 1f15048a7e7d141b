#pragma once
// One connection to the journal's PostgreSQL server (libpq), every wait
// bounded and ended at once by a stop event: connecting, running a statement
// with its values as parameters. Nothing raises: a failure is a TDbProblem.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/catalogue.h"
#include "platform/native_handle.h"

struct pg_conn;
struct pg_result;

// False in a build made without libpq (KRT_WITH_DATABASE off): nothing connects.
bool DatabaseInBuild();
inline constexpr const char* kDatabaseNotInBuild =
    N_("База данных журнала в этой сборке не поддерживается: [Journal] Database= не действует, "
       "журнал ведётся только на этом стенде");

enum class DbFailure {
  kNone,
  kStopped,    // the program is ending
  kConnect,    // no server there, or none in time
  kLogin,      // the server refused the user or the password
  kPrivilege,  // the user lacks a right (SQLSTATE 42501)
  kRejected,   // the server refused the statement's values for good: a data or
               // constraint error (SQLSTATE class 22 or 23); sent again, it fails again
  kServer,     // any other failure of a statement, or a connection lost in one
};
struct TDbProblem {
  DbFailure kind = DbFailure::kNone;
  std::string text;  // the library's or the server's, on one line
  explicit operator bool() const { return kind != DbFailure::kNone; }
};

// The settings' connection string as a log may show it: its parameters with
// the password's value as "***"; one that cannot be parsed shows nothing of
// itself.
std::string MaskedConninfo(const std::string& conninfo);
// Empty when libpq takes the string, else why not (without its text): in the
// log's words, or translated when shown.
std::string ConninfoProblem(const std::string& conninfo, bool shown = false);

using TPgRow = std::vector<std::optional<std::string>>;
using TPgParams = std::vector<std::optional<std::string>>;

class TPgLink {
 public:
  explicit TPgLink(platform::NativeHandle stop) : stop_(stop) {}
  ~TPgLink();
  TPgLink(const TPgLink&) = delete;
  TPgLink& operator=(const TPgLink&) = delete;

  bool Connected() const { return conn_ != nullptr; }
  // Connects within timeout_ms, after dropping any connection there was.
  TDbProblem Connect(const std::string& conninfo, int timeout_ms);
  void Close();
  // The server's name for the connected user.
  std::string User() const;

  // Runs one statement, values as text parameters, within timeout_ms; its
  // rows (text, none for NULL) in rows when given. A failure drops the
  // connection unless the server answered it (the connection is still good).
  TDbProblem Exec(const std::string& sql, const TPgParams& params, int timeout_ms,
                  std::vector<TPgRow>* rows = nullptr);

 private:
  // Waits for the socket until the deadline (steady ms).
  TDbProblem Wait(bool for_write, int64_t deadline_ms);
  TDbProblem Lost(DbFailure kind, std::string text);

  platform::NativeHandle stop_;
  pg_conn* conn_ = nullptr;
};
