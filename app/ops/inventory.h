#pragma once
// An inventory of many lines at once: every line scanned on a link and a
// thread of its own (ScanBus, with each sensor's serial number, version, L
// and T read in the same pass), at most kInventoryThreads lines at a time, the
// rest queued. A line that fails (refused, lost, not a serial port) becomes
// one row with its failure and the others go on; nothing is raised.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ops/scan.h"
#include "app/text/inventory_rows.h"

class TModbus;

// Lines at once. Each line mostly waits on its port, so the bound is not the
// cores but what every line holds: a thread, a port or socket and a stop
// event, and its share of the log (about a hundred lines a second at full
// detail). 64 keeps a run far below the usual limit of 1024 open files and
// within what the log's writer takes, and is more lines than one machine's
// adapters or one cabinet's device servers usually give.
inline constexpr size_t kInventoryThreads = 64;

struct TInventoryOptions {
  uint8_t from = 1;
  uint8_t to = 247;
  uint32_t wait_ms = kAutoWait;
  size_t threads = kInventoryThreads;
};

// How far the inventory has come.
struct TInventoryProgress {
  size_t lines = 0;
  size_t lines_done = 0;
  uint64_t asked = 0;   // addresses asked, of all lines
  uint64_t to_ask = 0;  // addresses to ask, of all lines
  size_t sensors = 0;
};

// How far one line has come.
struct TInventoryLineProgress {
  bool started = false;
  bool done = false;
  uint64_t asked = 0;
  size_t sensors = 0;
};

// What one line came to.
struct TInventoryLineResult {
  TInventoryLine summary;
  std::vector<TInventoryRow> rows;  // by address; a failed or stopped line ends with its own row
};

class TInventory {
 public:
  // make_link gives a link for a line whose port the inventory then names;
  // it is called on the line's own thread.
  using LinkMaker = std::function<std::unique_ptr<TModbus>()>;

  TInventory(std::vector<std::string> lines, const TInventoryOptions& options, LinkMaker make_link);
  // Stops what still runs and waits for it.
  ~TInventory();
  TInventory(const TInventory&) = delete;
  TInventory& operator=(const TInventory&) = delete;

  void Start();
  // From any thread but a signal handler: every line's wait ends at once, and
  // the lines not yet begun are not begun; each ends as kStopped.
  void Stop();
  bool Stopped() const;
  // Waits up to timeout_ms for every line to end; true when all have.
  bool WaitDone(int timeout_ms);
  TInventoryProgress Progress() const;
  // Each line's, in the order given.
  std::vector<TInventoryLineProgress> LineProgress() const;
  // The next line in the order given, once it has ended: false while it runs
  // or when every line has been taken. What is taken is no longer kept.
  bool TakeNext(TInventoryLineResult& result);

 private:
  void Work(size_t worker);
  TInventoryLineResult ScanLine(size_t worker, size_t index);

  const std::vector<std::string> lines_;
  const TInventoryOptions options_;
  const LinkMaker make_link_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TModbus*> active_;                                // each worker's link while it scans
  std::vector<std::unique_ptr<TInventoryLineResult>> results_;  // ended, not yet taken
  size_t next_line_ = 0;                                        // the next to begin
  size_t next_taken_ = 0;                                       // the next to take
  TInventoryProgress progress_;
  std::vector<TInventoryLineProgress> line_progress_;
  bool stop_ = false;
  std::vector<std::thread> workers_;  // last: started once everything above exists
};
