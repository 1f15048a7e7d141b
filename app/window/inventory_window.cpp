/*
 * Runs an inventory scan for the window. Start collects the checked lines, checks the address
 * range, clears the old results and starts a TInventory plus a pacing thread that calls the view's
 * Wake until the scan reports done, then once more. Each OnWake, on the window's thread, refreshes
 * the progress of lines not yet taken and takes every line TakeNext hands over, showing its
 * verdict and rows. Once all scanned lines are taken it calls Finish, which joins the pacer and
 * drops the TInventory, so Running turns false. FormClose and the destructor stop and join the
 * same way. Saving and double clicks only read rows_ and summaries_.
 */
#include "app/window/inventory_window.h"

#include <fmt/format.h>

#include <cstdio>

#include "app/ops/scan.h"
#include "app/store/inventory_xlsx.h"
#include "app/text/tr.h"
#include "app/window/main_window.h"
#include "app/window/save_folder.h"
#include "log/failure.h"

namespace {

const char kQueued[] = N_("в очереди");
const char kStoppedStatus[] = N_("Инвентаризация прервана: список неполный");

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// For ordinary dates the name is 42 characters; snprintf cuts a longer result to the buffer rather
// than overrunning it.
std::string InventoryXlsxName(const platform::LocalTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "krt-n56-inventory-%04d-%02d-%02d_%02d-%02d-%02d.xlsx", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return name;
}

TInventoryWindow::TInventoryWindow(TInventoryView& view, TMainWindow& main)
    : view_(view), main_(main) {}

// A scan still running is stopped and its threads joined here; otherwise destroying a joinable
// pacer_ would terminate the program.
TInventoryWindow::~TInventoryWindow() {
  FormClose();
}

// lines_ is read again on every show, so a later Start scans the lines listed now.
void TInventoryWindow::FormShow() {
  lines_ = main_.InventoryLines();
  view_.SetLines(lines_);
  view_.SetStartCaption(Tr(kInventoryStartCaption));
  view_.SetStatus(lines_.empty() ? Tr("Нет линий для опроса: list-ports не нашёл ни одного порта")
                                 : std::string());
}

void TInventoryWindow::StartButtonClick() {
  // While a scan runs the button only asks it to stop; the pacer's last Wake lets OnWake see every
  // line taken and call Finish, which restores the caption.
  if (!Running()) {
    Start();
    return;
  }
  inventory_->Stop();  // the lines end within a moment; OnWake finishes
  view_.SetStatus(Tr("Остановка…"));
}

void TInventoryWindow::Start() {
  std::vector<std::string> lines;
  scanned_.clear();
  // scanned_ maps each scanned line back to the view's index. Lines A, B, C with only A and C
  // checked give scanned_ {0, 2} and lines {A, C}, so progress_[1] shows on view row 2.
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!view_.LineChecked(static_cast<int>(i))) continue;
    scanned_.push_back(static_cast<int>(i));
    lines.push_back(lines_[i]);
  }
  if (lines.empty()) {
    view_.SetStatus(Tr("Не отмечено ни одной линии"));
    return;
  }
  const int from = view_.From(), to = view_.To();
  // The range must lie within 1..247 and must not be reversed. When it is rejected the previous
  // results stay shown, since nothing has been cleared yet.
  if (from < kInventoryAddressLow || to > kInventoryAddressHigh || from > to) {
    view_.SetStatus(TrFormat("Пустой диапазон адресов: от {} до {}", from, to));
    return;
  }
  rows_.clear();
  summaries_.clear();
  view_.ClearRows();
  // Every line's progress is blanked first, so unchecked lines lose an older scan's text; only
  // then do the checked ones show "queued".
  for (size_t i = 0; i < lines_.size(); ++i) view_.SetLineProgress(static_cast<int>(i), "");
  for (int i : scanned_) view_.SetLineProgress(i, Tr(kQueued));
  // The addresses each line asks, e.g. 1..247 gives 247. The range check above keeps both bounds
  // within uint8_t for the casts below.
  per_line_ = static_cast<uint64_t>(to - from + 1);
  progress_.assign(lines.size(), {});
  taken_ = 0;
  start_ = std::chrono::steady_clock::now();
  const TInventoryOptions options{static_cast<uint8_t>(from), static_cast<uint8_t>(to), kAutoWait,
                                  kInventoryThreads};
  inventory_ = std::make_unique<TInventory>(std::move(lines), options,
                                            [this] { return main_.NewInventoryLink(); });
  inventory_->Start();
  // The pacer holds the raw TInventory pointer. That pointer stays valid because Finish and
  // FormClose join pacer_ before resetting inventory_.
  pacer_ = std::thread([this, inventory = inventory_.get()] {
    while (!inventory->WaitDone(kInventoryPaceMs)) view_.Wake();
    view_.Wake();
  });
  view_.SetStartCaption(Tr(kInventoryStopCaption));
  view_.SetStatus(TrFormat("Инвентаризация: линий {}", scanned_.size()));
}

void TInventoryWindow::OnWake() {
  // A wake queued before Finish or FormClose arrives after the scan is gone and is ignored.
  if (!Running()) return;
  progress_ = inventory_->LineProgress();
  // Running progress is shown only for lines not yet taken, so a line's final text is never
  // overwritten; a line not started keeps "queued".
  for (size_t i = taken_; i < progress_.size(); ++i) {
    const TInventoryLineProgress& p = progress_[i];
    if (p.started)
      view_.SetLineProgress(
          scanned_[i], TrFormat("опрошено {} из {}, датчиков {}", p.asked, per_line_, p.sensors));
  }
  TInventoryLineResult result;
  while (inventory_->TakeNext(result)) {
    const TInventoryLine& s = result.summary;
    std::string text;
    if (!s.failure.empty()) {
      text = TrFormat("отказ: {}", s.failure);
    } else if (s.stopped) {
      // The asked count comes from the progress snapshot just read, at index taken_, which is this
      // line's position in the scan.
      text = TrFormat("прервано: опрошено {} из {}, датчиков {}", progress_[taken_].asked,
                      per_line_, s.sensors);
    } else {
      text = TrFormat("готово: датчиков {}", s.sensors);
      if (s.collisions > 0) text += TrFormat(", коллизий {}", s.collisions);
      text += TrFormat(", {:.1f} с", s.seconds);
    }
    // taken_ moves on once per line taken, so it indexes both scanned_ and progress_ for the next
    // result. Rows enter rows_ in the grid's order, which RowDblClick relies on.
    view_.SetLineProgress(scanned_[taken_++], text);
    for (TInventoryRow& row : result.rows) {
      view_.AddRow(InventoryRowFields(row));
      rows_.push_back(std::move(row));
    }
    summaries_.push_back(s);
  }
  // Finish runs once, when every scanned line has been taken.
  if (taken_ == scanned_.size()) {
    Finish();
    return;
  }
  const TInventoryProgress all = inventory_->Progress();
  view_.SetStatus(TrFormat("Инвентаризация: линий {} из {}, датчиков {}, {:.1f} с", all.lines_done,
                           all.lines, all.sensors, SecondsSince(start_)));
}

void TInventoryWindow::Finish() {
  // Stopped is read while the TInventory still exists. The pacer is joined before the reset so it
  // no longer touches the object.
  const bool stopped = inventory_->Stopped();
  pacer_.join();
  inventory_.reset();
  view_.SetStartCaption(Tr(kInventoryStartCaption));
  size_t sensors = 0, failed = 0;
  for (const TInventoryLine& s : summaries_) {
    sensors += static_cast<size_t>(s.sensors);
    if (!s.failure.empty()) ++failed;
  }
  std::string text = TrFormat("линий {}, датчиков {}", summaries_.size(), sensors);
  if (failed > 0) text += TrFormat(", отказали линий {}", failed);
  text += TrFormat(", {:.1f} с", SecondsSince(start_));
  // Sensors and failed lines are summed over summaries_; a stopped scan leads with the interrupted
  // text, because its list is incomplete.
  view_.SetStatus(stopped ? std::string(Tr(kStoppedStatus)) + "; " + text
                          : TrFormat("Инвентаризация закончена: {}", text));
}

void TInventoryWindow::FormClose() {
  // When no scan is running there is nothing to do. Otherwise the pacer is joined before
  // inventory_ is reset, for the same reason as in Finish.
  if (!Running()) return;
  inventory_->Stop();
  pacer_.join();
  inventory_.reset();  // joins the lines' threads
}

bool TInventoryWindow::SaveXlsx(const std::string& path) {
  try {
    std::string text = TrFormat("Инвентаризация сохранена: {}", path);
    // Each note WriteInventoryXlsx returns is appended after "; ". An Exception becomes the status
    // text and the result false; no other exception type is caught.
    for (const std::string& note : WriteInventoryXlsx(path, rows_, summaries_)) text += "; " + note;
    view_.SetStatus(text);
    return true;
  } catch (const Exception& e) {
    view_.SetStatus(e.Text());
    return false;
  }
}

void TInventoryWindow::SaveButtonClick() {
  if (Running()) {
    view_.SetStatus(Tr("Сохранить можно, когда инвентаризация закончится"));
    return;
  }
  // After a stopped scan summaries_ may hold only the lines that ended, and those can still be
  // saved.
  if (summaries_.empty()) {
    view_.SetStatus(Tr("Сохранять нечего: инвентаризация ещё не проводилась"));
    return;
  }
  const std::string path =
      view_.AskSavePath(ProposedSavePath(InventoryXlsxName(platform::LocalNow())));
  if (path.empty()) return;
  RememberSaveFolder(path);
  SaveXlsx(path);
}

void TInventoryWindow::RowDblClick(int row) {
  // row indexes rows_, which keeps the grid's order. Out-of-range rows and rows without a found
  // sensor are ignored.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  const TInventoryRow& r = rows_[static_cast<size_t>(row)];
  if (r.result != TInventoryResult::kFound) return;
  if (main_.PickSensor(r.line, r.address))
    view_.SetStatus(TrFormat("В главном окне: порт {}, адрес {}", r.line, r.address));
  else
    view_.SetStatus(TrFormat(
        "Линию {} нельзя выбрать в главном окне: у неё нет имени COMn (см. раздел Ports)", r.line));
}
