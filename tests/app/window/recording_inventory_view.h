#pragma once
// A view of the inventory for tests: keeps what it is shown and takes the
// wake-ups on the test's thread, as a window's message loop would.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/inventory_window.h"

class RecordingInventoryView : public TInventoryView {
 public:
  std::vector<std::string> lines, progress, checked;  // checked: by name
  int from = 1, to = 9;
  std::string start_caption, status, save_proposed, save_answer;
  std::vector<std::array<std::string, kInventoryFieldCount>> rows;
  std::vector<std::vector<std::string>> progress_seen;  // every text each line showed

  void SetLines(const std::vector<std::string>& l) override {
    lines = l;
    progress.assign(l.size(), "");
    progress_seen.assign(l.size(), {});
  }
  bool LineChecked(int i) const override {
    return std::find(checked.begin(), checked.end(), lines[static_cast<size_t>(i)]) !=
           checked.end();
  }
  void SetLineProgress(int i, const std::string& text) override {
    progress[static_cast<size_t>(i)] = text;
    progress_seen[static_cast<size_t>(i)].push_back(text);
  }
  int From() const override { return from; }
  int To() const override { return to; }
  void SetStartCaption(const std::string& caption) override { start_caption = caption; }
  void ClearRows() override { rows.clear(); }
  void AddRow(const std::array<std::string, kInventoryFieldCount>& cells) override {
    rows.push_back(cells);
  }
  void SetStatus(const std::string& text) override { status = text; }
  void Wake() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  std::string AskSavePath(const std::string& proposed) override {
    save_proposed = proposed;
    return save_answer;
  }

  int Index(const std::string& line) const {
    return static_cast<int>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }
  // Runs OnWake for every wake-up until done() holds; false after a generous guard.
  bool Until(TInventoryWindow& window, const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_until(lock, guard, [&] { return woken_; })) return false;
      woken_ = false;
      lock.unlock();
      window.OnWake();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};
