// inventory: every sensor of many lines at once.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/db/journal_database.h"
#include "app/ops/inventory.h"
#include "app/port/port_list.h"
#include "app/store/inventory_xlsx.h"
#include "app/text/tr.h"
#include "cli/commands.h"
#include "cli/live_line.h"
#include "cli/output.h"
#include "log/failure.h"
#include "platform/event.h"

namespace {

// How often the live line is redrawn and Ctrl+C looked for: well within the
// half second a stop may take.
constexpr int kTickMs = 100;

// On a terminal, one line redrawn in place; elsewhere a line as each line is listed.
class Progress {
 public:
  explicit Progress(const std::chrono::steady_clock::time_point start) : start_(start) {}

  void Show(const TInventoryProgress& p) {
    line_.Show(
        TrFormat("линий {}/{}, адресов {}/{}, датчиков {}, {:.1f} с", p.lines_done, p.lines,
                 p.asked, p.to_ask, p.sensors,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()));
  }
  void LineDone(const TInventoryLine& line) {
    if (line_.Enabled()) return;
    std::string text = TrFormat("{}: датчиков {}", line.line, line.sensors);
    if (line.collisions > 0) text += TrFormat(", коллизий {}", line.collisions);
    if (!line.failure.empty()) text += TrFormat(", отказ: {}", line.failure);
    if (line.stopped) text += Tr(", прервано");
    PrintProblem(text + TrFormat(", {:.1f} с", line.seconds));
  }
  void Clear() { line_.Clear(); }

 private:
  const std::chrono::steady_clock::time_point start_;
  LiveLine line_;
};

}  // namespace

int RunInventoryCommand(const CliArgs& args, const TPortMap& map,
                        const TInventory::LinkMaker& make_link, platform::Event& close,
                        TJournalDatabase* db) {
  std::vector<std::string> lines = args.lines.empty() ? InventoryLines(map) : args.lines;
  if (lines.empty()) {
    PrintProblem(Tr("Нет линий для опроса: list-ports не нашёл ни одного порта; укажите линии"));
    return kExitFailed;
  }
  const auto start = std::chrono::steady_clock::now();
  TInventoryRun run;
  bool db_failed = false;  // said once: the next line would fail the same way
  try {
    if (db) run = NewInventoryRun();
  } catch (const Exception& e) {
    PrintProblem(e.Message());
    db_failed = true;
  }
  TInventory inventory(std::move(lines), {args.scan_from, args.scan_to, args.wait_ms}, make_link);
  std::vector<TInventoryRow> all_rows;    // for the workbook only
  std::vector<TInventoryLine> summaries;  // likewise
  bool failed = false;
  bool stopped = false;
  {
    Progress progress(start);
    inventory.Start();
    bool done = false;
    while (!done) {
      if (!stopped && platform::WaitHandle(close.Handle(), 0) == 0) {
        inventory.Stop();
        stopped = true;
      }
      done = inventory.WaitDone(kTickMs);
      TInventoryLineResult result;
      while (inventory.TakeNext(result)) {
        progress.Clear();
        progress.LineDone(result.summary);
        failed = failed || !result.summary.failure.empty() || result.summary.stopped;
        if (db && !db_failed) {
          const std::string failure = db->RecordInventory(run, result.summary, result.rows);
          if (!failure.empty()) PrintProblem(failure);
          db_failed = !failure.empty();
        }
        for (const TInventoryRow& row : result.rows) {
          // Nobody reads the rows any more: every line is let go at once.
          if (!PrintLine(args.json ? InventoryRowJson(row) : InventoryRowTsv(row)) && !stopped) {
            inventory.Stop();
            stopped = true;
          }
        }
        if (!args.xlsx.empty()) {
          all_rows.insert(all_rows.end(), result.rows.begin(), result.rows.end());
          summaries.push_back(result.summary);
        }
      }
      if (!done) progress.Show(inventory.Progress());
    }
  }
  if (inventory.Stopped()) PrintProblem(Tr("Инвентаризация прервана: список неполный"));
  if (!args.xlsx.empty()) {
    try {
      // Saved, but not word for word: said, and the run goes on as it was.
      for (const std::string& note : WriteInventoryXlsx(args.xlsx, all_rows, summaries))
        PrintProblem(args.xlsx + ": " + note);
    } catch (const Exception& e) {
      PrintProblem(e.Message());
      failed = true;
    }
  }
  return failed ? kExitFailed : kExitDone;
}
