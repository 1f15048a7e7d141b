#pragma once
// The background sender: a thread of its own takes the outbox's waiting
// records to the server in order, off every operation's path. It tries at
// once when it starts and whenever a record is added (Wake); after a failure
// it tries again with a growing pause (1 s doubling to a minute), or at the
// next Wake. Each kind of failure is logged once, with advice, until a send
// succeeds; the return is logged too. A record the server refuses for good
// (DbFailure::kRejected) is set aside (TOutbox::SetAside), logged once, and
// the records after it go on. Nothing here raises.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/db/db_record.h"
#include "app/db/outbox.h"
#include "app/db/pg_link.h"
#include "platform/event.h"

// How long connecting may take before the server counts as unreachable.
inline constexpr int kDbConnectLimitMs = 4000;

struct TSendReport {
  uint64_t sent = 0;      // records the server confirmed during the wait
  TDbProblem problem;     // why the last try failed, when it did
  std::string advice;     // the problem with what to do, as logged
  bool finished = false;  // a try that began after the request ended in time
};

class TDbSender {
 public:
  // Starts the thread, which tries at once. changed, when set, is called from
  // the thread after every try (the window's note).
  TDbSender(std::string conninfo, const TOutbox& outbox, std::vector<const TDbKind*> kinds,
            std::function<void()> changed = {});
  // Waits up to exit_grace_ms for records in flight (FlushFor), then stops the
  // thread at once, wherever it waits.
  ~TDbSender();
  TDbSender(const TDbSender&) = delete;
  TDbSender& operator=(const TDbSender&) = delete;

  // A record was added: try now.
  void Wake();
  // Tries now and waits up to timeout_ms for that try to end.
  TSendReport FlushFor(int timeout_ms);
  // The failure of the last try; none after a success.
  TDbProblem LastProblem() const;

  int exit_grace_ms = 3000;

 private:
  void Run();
  // One try: every waiting record to the server.
  TDbProblem SendWaiting(TPgLink& link);
  // Stores run; a record the server refuses for good is set aside. ids: of
  // those stored or set aside; stored: how many were stored.
  TDbProblem Store(TPgLink& link, const TDbKind& kind, std::span<const TDbRecord> run,
                   std::vector<std::string>& ids, size_t& stored);
  // Marks ids sent in the outbox (emptied at the end of the try); stored of
  // them count as sent.
  TDbProblem Confirm(const std::vector<std::string>& ids, size_t stored);
  void Report(const TDbProblem& problem, const std::string& user);

  const std::string conninfo_;
  const TOutbox& outbox_;
  const std::vector<const TDbKind*> kinds_;
  const std::function<void()> changed_;
  platform::Event stop_{platform::Event::Mode::kManualReset};
  platform::Event wake_{platform::Event::Mode::kAutoReset};

  mutable std::mutex mutex_;
  std::condition_variable tried_;
  uint64_t started_ = 0;   // tries begun
  uint64_t finished_ = 0;  // tries ended
  bool ended_ = false;     // the thread is gone
  uint64_t sent_ = 0;      // records confirmed since the start
  TDbProblem problem_;     // of the last try
  std::string advice_;
  bool tables_ready_ = false;  // made or found on this connection

  std::thread thread_;  // last: starts when the rest is there
};

// What the user is told of a failure: what happened and what to do; empty
// for none or a stop. In the log's words, or translated when shown.
std::string DbProblemAdvice(const TDbProblem& problem, const std::string& user, bool shown = false);
// The same, and where the records wait.
std::string DbAdvice(const TDbProblem& problem, const std::string& user,
                     const std::string& outbox_path, bool shown = false);
