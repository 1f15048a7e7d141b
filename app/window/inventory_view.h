#pragma once
// What the inventory's behaviour (inventory_window.h) needs of a toolkit's
// "Инвентаризация" window: the list of lines with their check boxes and
// progress, the address range, the start/stop button, the result grid, the
// status line, a wake-up from another thread and the save dialog. None of
// these calls may raise.

#include <array>
#include <string>
#include <vector>

#include "app/text/inventory_rows.h"
#include "app/text/tr.h"

class TInventoryView {
 public:
  virtual ~TInventoryView() = default;

  // The lines to scan, each with its check box (checked) and an empty progress.
  virtual void SetLines(const std::vector<std::string>& lines) = 0;
  virtual bool LineChecked(int index) const = 0;
  virtual void SetLineProgress(int index, const std::string& text) = 0;

  // The address range's spin edits (kInventoryAddressLow..High).
  virtual int From() const = 0;
  virtual int To() const = 0;

  virtual void SetStartCaption(const std::string& caption) = 0;
  // The result grid: emptied, or one row more at its end (kInventoryColumns).
  virtual void ClearRows() = 0;
  virtual void AddRow(const std::array<std::string, kInventoryFieldCount>& cells) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  // From the pacing thread: have the window's thread call
  // TInventoryWindow::OnWake soon. Safe from any thread; a wake-up that comes
  // once the window is gone is dropped.
  virtual void Wake() = 0;

  // The save dialog for a workbook (*.xlsx) with the path proposed; the path
  // chosen, empty when cancelled.
  virtual std::string AskSavePath(const std::string& proposed) = 0;
};

// The window's captions (looked up where shown) and the range's bounds.
inline constexpr const char* kInventoryCaption = N_("Инвентаризация");
inline constexpr const char* kInventoryMenu = N_("Сервис");
inline constexpr const char* kInventoryMenuItem = N_("Инвентаризация…");
inline constexpr const char* kInventoryLinesLabel = N_("Линии");
inline constexpr const char* kInventoryFromLabel = N_("Адреса от");
inline constexpr const char* kInventoryToLabel = N_("до");
inline constexpr int kInventoryAddressLow = 1, kInventoryAddressHigh = 247;
inline constexpr const char* kInventoryStartCaption = N_("Начать");
inline constexpr const char* kInventoryStopCaption = N_("Остановить");
inline constexpr const char* kInventorySaveCaption = N_("Сохранить xlsx");
// The result grid's columns, as the workbook's.
inline constexpr const char* kInventoryColumns[kInventoryFieldCount] = {
    N_("Линия"), N_("Адрес"), N_("SN"), N_("Ver"), N_("L, мм"), N_("T, °C"), N_("Результат")};
