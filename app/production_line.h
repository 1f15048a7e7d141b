#pragma once
// The production line: fresh sensors plugged in one after another, each given
// the next address with a full "Пуск" and recorded in the journal.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TModbus;

struct TLinePlan {
  uint8_t from = 1;          // the first address given
  uint8_t to = 247;          // the last; the line ends once it is given
  uint32_t poll_ms = 300;    // between looks for a sensor coming or going
  std::string journal_path;  // where each "Пуск" is recorded
};

// One sensor's turn.
struct TLineTurn {
  std::optional<int32_t> serial_number;  // none when not even that was read
  uint8_t address = 0;                   // the address asked for
  bool ok = false;                       // it answered at its new address
  std::string result;                    // as in the journal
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
};

// Until plan.to has been given or the link's stop event is signalled: waits
// for a sensor answering at address 0, runs "Пуск" to the next address
// (RunCommissioning), then waits until that sensor stops answering before
// looking for the next. A sensor that fails leaves its address to the next
// try. The looks log failures only, and their time-outs not at all. A port
// that cannot be opened is raised; a stop ends the line with the summary.
TLineSummary RunProductionLine(TModbus& link, const TLinePlan& plan, const TLineHooks& hooks);
