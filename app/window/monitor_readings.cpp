/*
 * Runs the monitor's readings on a thread of its own that hands each sample and the link's health
 * text over under a mutex and wakes the window; OnWake then feeds TMonitorData, the plot and the
 * statistics grid. Stop requests the end on the link and joins, so each Start begins a fresh
 * thread only after the last one was joined.
 */
#include "app/window/monitor_readings.h"

#include <fmt/format.h>

#include "app/ops/watch.h"
#include "app/port/failure_advice.h"
#include "app/store/csv.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "app/window/save_folder.h"
#include "device/modbus.h"
#include "log/failure.h"

std::string LinkHealthText(const TAddressStats& s) {
  // Example: 38 replies to 40 requests show as 95%; with no requests yet the share is 0 instead of
  // a division by zero.
  const double share =
      s.requests == 0 ? 0
                      : 100.0 * static_cast<double>(s.replies) / static_cast<double>(s.requests);
  std::string text = TrFormat("Связь: ответов {:.0f}% из {}, таймаутов {}, искажённых {}", share,
                              s.requests, s.timeouts, s.garbled);
  if (!s.turnaround_ms.empty()) {
    const TTurnaround t = TurnaroundOf(s.turnaround_ms);
    text += TrFormat(", ответ {:.1f}/{:.1f} мс (медиана/99%)", t.median, t.p99);
  }
  return text;
}

TMonitorReadings::TMonitorReadings(TMonitorView& view, std::unique_ptr<TModbus> link)
    : view_(view), link_(std::move(link)) {}

TMonitorReadings::~TMonitorReadings() {
  Stop();
}

void TMonitorReadings::Start() {
  // A running reader is left alone; ClearStop takes back the request the last Stop left on the
  // link.
  if (Reading()) return;
  link_->ClearStop();
  {
    const std::lock_guard lock(mutex_);
    // A reason that OnWake has not yet taken from an earlier run is dropped.
    ended_.clear();
  }
  view_.SetStatus("");
  view_.SetPauseCaption(Tr(kPauseCaption));
  // Each run's clock starts at zero; the plot's runs on from the monitor's start.
  const double offset =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
  const TWatchPlan plan{static_cast<uint32_t>(view_.Interval()), 0};
  reader_ = std::thread([this, plan, offset] {
    std::string ended;
    try {
      RunWatch(*link_, plan, [this, offset](TWatchSample s) {
        s.seconds += offset;
        // The link is this thread's: its health goes over as text.
        std::string health = LinkHealthText(link_->GetLineStats().Total());
        {
          const std::lock_guard lock(mutex_);
          pending_.push_back(std::move(s));
          health_ = std::move(health);
        }
        view_.Wake();
      });
    } catch (const Exception& e) {
      // A stop asked for by the window is no failure to show.
      if (!link_->StopRequested()) {
        // Where and what to do next, as the main window says it.
        ended = e.Message() + "\n\n" +
                FailureAdvice(*link_, e.Kind(), {TAdviceFace::kWindow, false, std::nullopt});
      }
    }
    // A run stopped on request, or one that returned, ends quietly: nothing is handed over and no
    // wake-up is sent.
    if (ended.empty()) return;
    {
      const std::lock_guard lock(mutex_);
      ended_ = std::move(ended);
    }
    view_.Wake();
  });
}

void TMonitorReadings::Stop() {
  if (!reader_.joinable()) return;
  link_->RequestStop();  // cuts the wait of the reading under way short
  reader_.join();
  view_.SetPauseCaption(Tr(kContinueCaption));
}

void TMonitorReadings::OnWake() {
  std::vector<TWatchSample> samples;
  std::string ended, health;
  {
    const std::lock_guard lock(mutex_);
    // Swapping under the lock holds the reading thread up only for three swaps, not for the
    // painting that follows.
    samples.swap(pending_);
    ended.swap(ended_);
    health.swap(health_);
  }
  if (!health.empty()) view_.SetLinkHealth(health);
  bool added = false;
  for (const TWatchSample& s : samples) {
    // A failed reading only puts its time and reason in the status line; it is not kept, and the
    // readings go on.
    if (!s.ok) {
      view_.SetStatus(IsoTimeText(s.time) + "  " + s.failure);
      continue;
    }
    data_.Add(s);
    added = true;
  }
  // The plot and statistics are redrawn once per batch, not once per sample.
  if (added) {
    view_.RepaintPlot();
    ShowStats();
  }
  // The thread has already set ended_ and only wakes the window before it finishes, so this join
  // returns promptly; the joinable check keeps a thread that Stop joined first from being joined
  // twice.
  if (!ended.empty() && reader_.joinable()) {
    // The readings stand still until asked again.
    reader_.join();
    view_.SetPauseCaption(Tr(kContinueCaption));
    view_.SetStatus(ended);
  }
}

void TMonitorReadings::ShowStats() {
  const TQuantity quantities[] = {TQuantity::kL, TQuantity::kT};
  for (int r = 0; r < 2; ++r) {
    const auto stats = data_.Stats(quantities[r], view_.Span());
    // With no readings in the span the row's cells are cleared; these zeros are never shown.
    const double values[kStatColumnCount] = {stats ? stats->current : 0, stats ? stats->min : 0,
                                             stats ? stats->max : 0, stats ? stats->mean : 0,
                                             stats ? stats->peak_to_peak : 0};
    for (int c = 0; c < kStatColumnCount; ++c)
      view_.SetStat(r, c, stats ? QuantityText(quantities[r], values[c]) : std::string());
  }
}

void TMonitorReadings::PauseButtonClick() {
  if (Reading()) {
    Stop();
  } else {
    Start();
  }
}

void TMonitorReadings::ClearButtonClick() {
  data_.Clear();
  view_.RepaintPlot();
  ShowStats();
}

void TMonitorReadings::IntervalChange() {
  // A paused monitor picks up the new interval when the next Start reads it from the view.
  if (!Reading()) return;
  Stop();
  Start();
}

void TMonitorReadings::SpanChange() {
  view_.RepaintPlot();
  ShowStats();
}

bool TMonitorReadings::SaveCsv(const std::string& path) {
  std::string error;
  if (WriteCsv(path, TMonitorData::CsvHeader(), data_.CsvRecords(), error)) return true;
  view_.SetStatus(error);
  return false;
}

void TMonitorReadings::SaveButtonClick() {
  const std::string path =
      view_.AskSavePath(ProposedSavePath(MonitorCsvName(platform::LocalNow())));
  if (path.empty()) return;
  // The folder is remembered before writing, so the next dialog starts there even if this write
  // fails.
  RememberSaveFolder(path);
  SaveCsv(path);
}
