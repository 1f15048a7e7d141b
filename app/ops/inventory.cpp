/*
 * Scans several lines in parallel. Each worker thread claims the next line index under the mutex,
 * builds a link with make_link_, runs ScanBus on it and stores the result at that index. One mutex
 * guards the progress, the results, active_ and stop_, and changed_ wakes WaitDone as each line
 * finishes. TakeNext hands results out strictly in input order. Stop sets stop_ and asks every
 * active link to stop.
 */
#include "app/ops/inventory.h"

#include <algorithm>
#include <chrono>

#include "device/modbus.h"
#include "log/failure.h"
#include "platform/catalogue.h"

namespace {

// A collision row's text: the scan reports it as a finding, with no text of its own.
// Kept in Russian with the row; translated where the row is shown.
const char kCollisionText[] =
    N_("ответы нескольких датчиков наложились: похоже, этот адрес у нескольких датчиков");
const char kStoppedText[] = N_("прервано: линия опрошена не до конца, список неполный");

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TInventory::TInventory(std::vector<std::string> lines, const TInventoryOptions& options,
                       LinkMaker make_link)
    : lines_(std::move(lines)), options_(options), make_link_(std::move(make_link)) {
  results_.resize(lines_.size());
  line_progress_.resize(lines_.size());
  progress_.lines = lines_.size();
  // An address below 1 is counted from 1: with from 1 and to 247 each line has 247 addresses; with
  // from 10 and to 5 it has none.
  const uint64_t per_line = options_.to >= std::max<int>(options_.from, 1)
                                ? options_.to - std::max<int>(options_.from, 1) + 1u
                                : 0u;
  progress_.to_ask = per_line * lines_.size();
}

TInventory::~TInventory() {
  // The stop comes before the joins, so workers waiting on their ports return at once instead of
  // finishing their scans.
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

void TInventory::Start() {
  // At least one worker and no more than the lines; with no lines no thread starts, and WaitDone
  // returns true at once.
  const size_t count = std::min(std::max<size_t>(options_.threads, 1), lines_.size());
  // Sized before any worker starts, so Stop can walk it safely.
  active_.assign(count, nullptr);
  for (size_t w = 0; w < count; ++w) workers_.emplace_back([this, w] { Work(w); });
}

void TInventory::Stop() {
  const std::lock_guard lock(mutex_);
  stop_ = true;
  for (TModbus* link : active_)
    if (link) link->RequestStop();
}

bool TInventory::Stopped() const {
  const std::lock_guard lock(mutex_);
  return stop_;
}

bool TInventory::WaitDone(int timeout_ms) {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the mutex, so spurious wakeups and completions before the wait
  // are both handled.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return progress_.lines_done == lines_.size(); });
}

TInventoryProgress TInventory::Progress() const {
  const std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<TInventoryLineProgress> TInventory::LineProgress() const {
  const std::lock_guard lock(mutex_);
  return line_progress_;
}

bool TInventory::TakeNext(TInventoryLineResult& result) {
  const std::lock_guard lock(mutex_);
  // A later line that has ended still waits until every earlier one is taken.
  if (next_taken_ >= results_.size() || !results_[next_taken_]) return false;
  result = std::move(*results_[next_taken_]);
  results_[next_taken_++].reset();
  return true;
}

void TInventory::Work(size_t worker) {
  for (;;) {
    size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      if (next_line_ >= lines_.size()) return;
      // Each index is claimed under the lock, so every line is scanned by exactly one worker.
      index = next_line_++;
      line_progress_[index].started = true;
    }
    // The scan itself runs without the lock; ScanLine takes it only briefly.
    auto result = std::make_unique<TInventoryLineResult>(ScanLine(worker, index));
    const std::lock_guard lock(mutex_);
    results_[index] = std::move(result);
    line_progress_[index].done = true;
    ++progress_.lines_done;
    changed_.notify_all();
  }
}

TInventoryLineResult TInventory::ScanLine(size_t worker, size_t index) {
  const std::string& line = lines_[index];
  const auto start = std::chrono::steady_clock::now();
  TInventoryLineResult out;
  out.summary.line = line;
  const auto add_row = [&](TInventoryResult result, uint8_t address, const std::string& message) {
    TInventoryRow row;
    row.line = line;
    row.address = address;
    row.result = result;
    row.message = message;
    out.rows.push_back(std::move(row));
  };
  std::unique_ptr<TModbus> link;
  {
    const std::lock_guard lock(mutex_);
    // The link is made and registered under the same lock Stop takes, so a stop either reaches
    // this link or the line never begins and ends as stopped.
    if (!stop_) {
      link = make_link_();
      active_[worker] = link.get();
    }
  }
  if (link) {
    // Many lines share the log: each of its lines says whose it is.
    link->SetLogTag("[" + line + "] ");
    try {
      link->SetPortName(line);
      const TScanRange range{options_.from, options_.to, options_.wait_ms, true};
      ScanBus(*link, range, [&](const TScanStep& step) {
        if (step.found) {
          TInventoryRow row;
          row.line = line;
          row.address = step.address;
          row.serial_number = step.found->serial_number;
          row.version = step.found->version;
          row.l = step.found->l;
          row.t = step.found->t;
          out.rows.push_back(std::move(row));
          ++out.summary.sensors;
        } else if (step.collision) {
          add_row(TInventoryResult::kCollision, step.address, kCollisionText);
          ++out.summary.collisions;
        } else if (!step.failure.empty()) {
          add_row(TInventoryResult::kSensorFailed, step.address, step.failure);
        }
        const std::lock_guard lock(mutex_);
        // A repeated ask of the same address is not counted again, so asked stays within to_ask.
        if (!step.again) {
          ++progress_.asked;
          ++line_progress_[index].asked;
        }
        if (step.found) {
          ++progress_.sensors;
          ++line_progress_[index].sensors;
        }
      });
    } catch (const Exception& e) {
      // A failure caused by a requested stop marks the line stopped; any other is kept as the
      // line's failure.
      if (link->StopRequested())
        out.summary.stopped = true;
      else
        out.summary.failure = e.Message();
    }
    const std::lock_guard lock(mutex_);
    // Cleared under the lock before the link is destroyed, so Stop never calls RequestStop on a
    // freed link.
    active_[worker] = nullptr;
  } else {
    out.summary.stopped = true;
  }
  // Releasing the link here closes its port before the sorting and bookkeeping below.
  link.reset();
  // A late sensor asked again comes after its neighbours.
  std::stable_sort(
      out.rows.begin(), out.rows.end(),
      [](const TInventoryRow& a, const TInventoryRow& b) { return a.address < b.address; });
  // Added after the sort with address 0, so a failure or stop row always stays last.
  if (!out.summary.failure.empty()) add_row(TInventoryResult::kLineFailed, 0, out.summary.failure);
  if (out.summary.stopped) add_row(TInventoryResult::kStopped, 0, kStoppedText);
  // Covers making the link and sorting as well as the scan.
  out.summary.seconds = SecondsSince(start);
  return out;
}
