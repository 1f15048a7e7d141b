#pragma once
// A view of the main window for tests: keeps the controls' values and records
// every other call, in order.

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/form_view.h"
#include "device/modbus.h"

// A count another thread raises; a view assigned anew starts it at 0.
struct PostCount {
  std::atomic<int> n = 0;
  PostCount() = default;
  PostCount(const PostCount&) {}
  PostCount& operator=(const PostCount&) {
    n = 0;
    return *this;
  }
};

class RecordingView : public TFormView {
 public:
  int port = 1, address = 1;
  bool use_address = false;
  std::string caption, port_hint;
  std::array<std::string, kRows> cells;
  std::array<bool, kRows> marked{};
  std::array<std::string, kRows> tips;  // of the marked rows
  std::string status;
  bool busy = false;
  PostCount database_posts;        // from the database's sender thread
  std::vector<std::string> calls;  // "error: …", "warning: …", "status: …", "repaint", "busy",
                                   // "idle", "monitor", "inventory",
                                   // "save: …"
  std::unique_ptr<TModbus> monitor;  // the link the monitor got
  // Runs at every repaint with the cells as painted.
  std::function<void(const std::array<std::string, kRows>&)> on_repaint;

  int Port() const override { return port; }
  int Address() const override { return address; }
  void SetPort(int p) override { port = std::clamp(p, 1, 255); }
  void SetAddress(int a) override { address = std::clamp(a, 1, 255); }
  bool UseAddress() const override { return use_address; }
  void SetUseAddress(bool use) override { use_address = use; }
  void SetCaption(const std::string& text) override { caption = text; }
  void PostDatabaseChanged() override { ++database_posts.n; }
  void SetPortHint(const std::string& hint) override { port_hint = hint; }
  void SetCell(TRow row, const std::string& text) override { cells[row] = text; }
  void MarkRow(TRow row, bool on, const std::string& tip) override {
    marked[row] = on;
    tips[row] = tip;
  }
  void SetStatus(const std::string& text) override {
    status = text;
    calls.push_back("status: " + text);
  }
  void RepaintGrid() override {
    calls.push_back("repaint");
    if (on_repaint) on_repaint(cells);
  }
  void SetBusy(bool on) override {
    busy = on;
    calls.push_back(on ? "busy" : "idle");
  }
  void ShowError(const std::string& text) override {
    calls.push_back(std::string("error") + (busy ? " (busy): " : ": ") + text);
  }
  void ShowWarning(const std::string& text) override { calls.push_back("warning: " + text); }
  // What the save dialog answers; "save: <title>: <path proposed>" recorded.
  std::string save_path;
  std::string AskSavePath(const std::string& title, const std::string& proposed) override {
    calls.push_back("save: " + title + ": " + proposed);
    return save_path;
  }
  void OpenInventory() override { calls.push_back("inventory"); }
  void OpenMonitor(std::unique_ptr<TModbus> link) override {
    calls.push_back("monitor");
    monitor = std::move(link);
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.starts_with("error") || c.starts_with("warning")) out.push_back(c);
    return out;
  }
};
