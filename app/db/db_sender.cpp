/*
 * Sends the outbox to the server from its own thread and reports how each try went. Run loops over
 * tries: it counts each start and finish under mutex_, calls SendWaiting, reports the outcome and
 * then waits for a stop, a Wake or the pause to run out. SendWaiting connects and makes the tables
 * when needed. It then stores the records in runs of one table each and marks them sent in the
 * outbox after each run. FlushFor and LastProblem read the same counters and problem under mutex_.
 * tried_ wakes any flush waiting for a try to end.
 */
#include "app/db/db_sender.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "app/db/db_tables.h"
#include "log/log.h"
#include "platform/tr_format.h"

namespace {

constexpr int kFirstPauseMs = 1000;
constexpr int kLongestPauseMs = 60000;
// Records confirmed at once (one flush of the sent ids); the statements split
// them further by the protocol's limit on parameters.
constexpr size_t kRunRecords = 5000;

}  // namespace

// Picks the message by failure kind. For kPrivilege, when the user is unknown, a placeholder goes
// into the GRANT text.
std::string DbProblemAdvice(const TDbProblem& p, const std::string& user, bool shown) {
  using platform::FormatShown;
  switch (p.kind) {
    case DbFailure::kConnect:
      return FormatShown(shown,
                         N_("База данных журнала недоступна: {}. Проверьте адрес и порт в "
                            "[Journal] Database= и что сервер запущен."),
                         p.text);
    case DbFailure::kLogin:
      return FormatShown(shown,
                         N_("База данных журнала не приняла вход: {}. Проверьте пользователя и "
                            "пароль: файл паролей (~/.pgpass, PGPASSFILE), служебный файл "
                            "(PGSERVICE) или PGPASSWORD."),
                         p.text);
    case DbFailure::kPrivilege:
      return FormatShown(shown,
                         N_("Нет права на таблицы журнала в базе данных: {}. Нужно GRANT CREATE "
                            "ON SCHEMA public TO {}; или пусть владелец базы создаст таблицы и "
                            "даст GRANT SELECT, INSERT на них."),
                         p.text, user.empty() ? FormatShown(shown, N_("<пользователь>")) : user);
    case DbFailure::kRejected:
    case DbFailure::kServer:
      return FormatShown(shown, N_("База данных журнала не приняла записи: {}."), p.text);
    case DbFailure::kNone:
    case DbFailure::kStopped:
      break;
  }
  return {};
}

std::string DbAdvice(const TDbProblem& p, const std::string& user, const std::string& outbox,
                     bool shown) {
  const std::string advice = DbProblemAdvice(p, user, shown);
  // No advice means no failure to tell of, so the outbox's path is not mentioned either.
  if (advice.empty()) return {};
  return advice + " " +
         platform::FormatShown(shown, N_("Записи ждут в {} и уйдут, когда база их примет."),
                               outbox);
}

TDbSender::TDbSender(std::string conninfo, const TOutbox& outbox, std::vector<const TDbKind*> kinds,
                     std::function<void()> changed)
    : conninfo_(std::move(conninfo)),
      outbox_(outbox),
      kinds_(std::move(kinds)),
      changed_(std::move(changed)),
      thread_([this] { Run(); }) {}

TDbSender::~TDbSender() {
  FlushFor(exit_grace_ms);
  stop_.Set();
  thread_.join();
}

void TDbSender::Wake() {
  wake_.Set();
}

TDbProblem TDbSender::LastProblem() const {
  const std::lock_guard lock(mutex_);
  return problem_;
}

// The request counts as met only when a try begun after it has ended. For example, if try 5 is
// already running (started_ 5, finished_ 4), after is 5, and the wait lasts until try 6 ends and
// finished_ becomes 6. If the thread is idle at 5/5, the Wake starts try 6. ended_ stops the wait
// once the thread is gone.
TSendReport TDbSender::FlushFor(int timeout_ms) {
  std::unique_lock lock(mutex_);
  const uint64_t after = started_;
  const uint64_t sent_before = sent_;
  wake_.Set();
  const bool finished = tried_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                        [&] { return finished_ > after || ended_; });
  return {sent_ - sent_before, problem_, advice_, finished};
}

void TDbSender::Report(const TDbProblem& problem, const std::string& user) {
  std::string logged;
  TLogLevel level = llError;
  {
    const std::lock_guard lock(mutex_);
    // Once for each kind of failure; the failure's text may differ each try.
    if (problem && problem.kind != problem_.kind) {
      advice_ = DbAdvice(problem, user, outbox_.Path(), true);
      logged = DbAdvice(problem, user, outbox_.Path());
    } else if (!problem && problem_) {
      advice_.clear();
      logged = "База данных журнала снова принимает записи";
      level = llInfo;
    }
    problem_ = problem;
  }
  // The log is written outside the lock, so LastProblem and FlushFor are not held up by it.
  if (!logged.empty()) Log->Write(logged, level);
}

TDbProblem TDbSender::SendWaiting(TPgLink& link) {
  std::string read_problem;
  const std::vector<TDbRecord> waiting = outbox_.Waiting(&read_problem);
  // With nothing waiting, the try succeeds without connecting at all.
  if (waiting.empty()) return {};
  if (!link.Connected()) {
    // A new connection may reach a different database, so the tables are checked again.
    tables_ready_ = false;
    if (TDbProblem p = link.Connect(conninfo_, kDbConnectLimitMs)) return p;
  }
  if (!tables_ready_) {
    if (TDbProblem p = EnsureTables(link, kinds_)) return p;
    tables_ready_ = true;
  }
  // In order, a run of one kind a statement; confirmed as each run is stored.
  for (size_t first = 0; first < waiting.size();) {
    // Consecutive records of one table form a run, capped at kRunRecords. Tables A, A, B, A give
    // the runs AA, B and A, which keeps the records in their order.
    size_t end = first + 1;
    while (end < waiting.size() && end - first < kRunRecords &&
           waiting[end].table == waiting[first].table)
      ++end;
    const auto kind = std::find_if(kinds_.begin(), kinds_.end(), [&](const TDbKind* k) {
      return waiting[first].table == k->table;
    });
    // A kind this program does not know is a newer program's: it sends it.
    if (kind != kinds_.end()) {
      std::vector<std::string> ids;
      size_t stored = 0;
      const TDbProblem p =
          Store(link, **kind, std::span(waiting.data() + first, end - first), ids, stored);
      // Whatever Store stored before it failed is confirmed first, so those records are not sent
      // again on the next try.
      if (TDbProblem c = Confirm(ids, stored)) return c;
      if (p) return p;
    }
    first = end;
  }
  // Emptied once, at the end: each compaction reads the whole outbox.
  std::string problem;
  if (!outbox_.Confirm({}, problem)) return {DbFailure::kServer, problem};
  return {};
}

TDbProblem TDbSender::Store(TPgLink& link, const TDbKind& kind, std::span<const TDbRecord> run,
                            std::vector<std::string>& ids, size_t& stored) {
  TDbProblem problem = InsertRecords(link, kind, run);
  if (!problem) {
    for (const TDbRecord& record : run) ids.push_back(record.id);
    stored += run.size();
    return {};
  }
  // Only a refusal of the records is split. A lost connection or a server failure ends the try,
  // and the records stay waiting.
  if (problem.kind != DbFailure::kRejected) return problem;
  // One refused record fails its whole statement: halves in turn, in order,
  // down to the record refused, so it never holds up the rest.
  if (run.size() > 1) {
    // With five records where the fourth is refused, the first two are stored together, then the
    // third alone. The run of fourth and fifth fails and splits, so the fourth is set aside and
    // the fifth is stored.
    const size_t half = run.size() / 2;
    if (TDbProblem p = Store(link, kind, run.first(half), ids, stored)) return p;
    return Store(link, kind, run.subspan(half), ids, stored);
  }
  if (std::string failure = outbox_.SetAside(run[0], problem.text); !failure.empty())
    return {DbFailure::kServer, failure};
  Log->Write(
      "База данных отвергла запись, она отложена в " + outbox_.RejectedPath() + ": " + problem.text,
      llError);
  // The set-aside record's id is passed on to be marked done in the outbox, but it is not added to
  // stored, so it never counts as sent.
  ids.push_back(run[0].id);
  return {};
}

TDbProblem TDbSender::Confirm(const std::vector<std::string>& ids, size_t stored) {
  std::string problem;
  if (!outbox_.MarkSent(ids, problem)) return {DbFailure::kServer, problem};
  const std::lock_guard lock(mutex_);
  sent_ += stored;
  return {};
}

void TDbSender::Run() {
  // The link is given the stop event, so a stop can end a connect or a statement while it waits.
  TPgLink link(stop_.Handle());
  int pause_ms = 0;
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      // Counted before the try begins, so a FlushFor that starts during this try waits for the
      // next one.
      ++started_;
    }
    const TDbProblem problem = SendWaiting(link);
    // A stop ends the loop without reporting, so no failure is logged for it.
    if (problem.kind == DbFailure::kStopped) break;
    Report(problem, link.User());
    {
      const std::lock_guard lock(mutex_);
      ++finished_;
    }
    tried_.notify_all();
    if (changed_) changed_();
    // The pause after a failure goes 1000, 2000, 4000 … 32000 ms, and then 64000 is clamped to
    // 60000 ms. A success resets it to 0, which means the wait lasts until a Wake or a stop.
    pause_ms = problem ? std::clamp(pause_ms * 2, kFirstPauseMs, kLongestPauseMs) : 0;
    const platform::WaitResult woke =
        platform::WaitAny({&stop_, &wake_}, pause_ms ? pause_ms : platform::kInfinite);
    // Index 0 is stop_, the first event in the list.
    if (woke == 0 || woke == platform::kWaitFailed) break;
  }
  // A flush that waits for a try that will not come: it ends now.
  {
    const std::lock_guard lock(mutex_);
    finished_ = started_;
    ended_ = true;
  }
  tried_.notify_all();
}
