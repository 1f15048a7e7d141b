#pragma once
// "Инвентаризация"'s behaviour, once for every toolkit: the lines the main
// window offers (list-ports and section "Ports", or the demo's port alone),
// the checked ones scanned at once by TInventory (app/ops/inventory.h) over
// the address range, each line's progress, the rows in the order of the
// command line's, stop, the workbook, and a found sensor handed to the main
// window.
//
// The scan runs on TInventory's threads; a pacing thread wakes the view about
// every kInventoryPaceMs and once at the end, and the window's thread takes
// the progress and the lines ended (OnWake). Stopping cuts every line's wait
// short; closing stops and waits for the threads. Nothing here raises: a
// failure shows in a line's row or in the status line.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ops/inventory.h"
#include "app/window/inventory_view.h"
#include "platform/clock.h"

class TMainWindow;

inline constexpr int kInventoryPaceMs = 200;

// "krt-n56-inventory-2026-12-17_10-30-00.xlsx"
std::string InventoryXlsxName(const platform::LocalTime& time);

class TInventoryWindow {
 public:
  TInventoryWindow(TInventoryView& view, TMainWindow& main);
  // Stops a scan under way and waits for its threads.
  ~TInventoryWindow();
  TInventoryWindow(const TInventoryWindow&) = delete;
  TInventoryWindow& operator=(const TInventoryWindow&) = delete;

  // Once the view's controls exist: the lines, the captions.
  void FormShow();
  // "Начать", or "Остановить" while a scan runs.
  void StartButtonClick();
  // On the window's thread: the progress and the lines ended since.
  void OnWake();
  void SaveButtonClick();
  // A double click on the grid's row: a found sensor goes to the main window.
  void RowDblClick(int row);
  // Before the window closes: the scan stopped and its threads gone.
  void FormClose();

  bool Running() const { return inventory_ != nullptr; }
  const std::vector<TInventoryRow>& Rows() const { return rows_; }
  // The workbook of the rows shown; false with the reason in the status line.
  bool SaveXlsx(const std::string& path);

 private:
  void Start();
  void Finish();
  void ShowProgress();

  TInventoryView& view_;
  TMainWindow& main_;
  std::vector<std::string> lines_;   // offered, as the view lists them
  std::vector<int> scanned_;         // the view's index of each line scanned
  uint64_t per_line_ = 0;            // addresses of each line
  std::vector<TInventoryRow> rows_;  // shown, in the grid's order
  std::vector<TInventoryLine> summaries_;
  std::vector<TInventoryLineProgress> progress_;  // of the lines scanned, as last seen
  size_t taken_ = 0;                              // lines ended and shown
  std::chrono::steady_clock::time_point start_;

  std::unique_ptr<TInventory> inventory_;  // while a scan runs
  std::thread pacer_;
};
