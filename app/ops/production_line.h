#pragma once
// The production line: fresh sensors plugged in one after another, each given
// the next address with a full "Пуск" and recorded in the journal. No two
// sensors get one address and no sensor is configured twice in a run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/failure.h"

class TModbus;

struct TLinePlan {
  uint8_t from = 1;          // the first address given
  uint8_t to = 247;          // the last; the line ends once it is given
  uint32_t poll_ms = 300;    // between looks for a sensor coming or going
  std::string journal_path;  // where each "Пуск" is recorded
  // How long a sensor may take to restart: the read-back, and the search for
  // a sensor whose "Пуск" failed after its address was written, go on as long.
  uint32_t restart_budget_ms = 30000;
};

// Where a sensor whose "Пуск" failed after the new address was written is.
enum class TLineWhere {
  kUntouched,   // the address was never written: it keeps its own
  kNewAddress,  // it answers at (or reports) the new address: that address is taken
  kOldAddress,  // it reports another address: the new one is still free
  kUnknown,     // it did not answer within the budget: the new address is skipped
};

// One sensor's turn.
struct TLineTurn {
  std::optional<int32_t> serial_number;       // none when not even that was read
  uint8_t address = 0;                        // the address asked for
  bool ok = false;                            // it answered at its new address
  std::string result;                         // as in the journal
  TLineWhere where = TLineWhere::kUntouched;  // after a failure
  std::optional<uint8_t> reported;            // the address it reported then
  bool stopped = false;              // the user stopped the line in the middle of this turn
  std::optional<Exception> failure;  // the failure that ended "Пуск", when one did
};

struct TLineSummary {
  int configured = 0;
  int failed = 0;
};

struct TLineHooks {
  std::function<void()> waiting;               // looking for the next sensor at address 0
  std::function<void(int32_t serial)> found;   // a sensor answered; its "Пуск" begins
  std::function<void(const TLineTurn&)> done;  // its "Пуск" ended, its record written
  std::function<void(const std::string&)> journal_failed;  // its record could not be written
  // A sensor configured earlier in this run answers at address 0 again; it is
  // not configured twice. Told once each time it comes back.
  std::function<void(int32_t serial, uint8_t address)> again;
  // What address 0 answers is no sensor's reply (two sensors at once, an
  // exception): told once per text while waiting.
  std::function<void(const std::string& failure)> trouble;
};

// Until plan.to has been given or the link's stop event is signalled: waits
// for a sensor answering at address 0 that was not configured in this run,
// runs "Пуск" to the next address (RunCommissioning, with the restart
// budget), then waits until address 0 is silent or answers with another
// serial number before looking for the next. A failed turn that may have
// written the address asks the sensor where it is (TLineWhere) before the
// address is given again. The looks log failures only, and their time-outs
// not at all. A port that cannot be opened is raised; a stop ends the line
// with the summary.
TLineSummary RunProductionLine(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks);
