#pragma once
// What the main window's behaviour needs of a toolkit's window: its controls'
// values, the grid's cells, the boxes and the wait cursor. Each toolkit
// implements it over its own widgets; the behaviour (main_window.h) runs over
// it on the window's thread. None of these calls may raise.

#include <memory>
#include <string>

#include "app/text/value_text.h"

class TModbus;

class TFormView {
 public:
  virtual ~TFormView() = default;

  virtual int Port() const = 0;
  virtual int Address() const = 0;
  // Kept within the spin edit's range by the control.
  virtual void SetPort(int port) = 0;
  virtual void SetAddress(int address) = 0;
  virtual bool UseAddress() const = 0;
  virtual void SetUseAddress(bool use) = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  // The hint of the port's spin edit: two lines, the device behind the number.
  virtual void SetPortHint(const std::string& hint) = 0;

  // Column 1 of row.
  virtual void SetCell(TRow row, const std::string& text) = 0;
  // A row's cells in the warning colour with tip shown when the pointer rests
  // on them, or back to normal without a tip.
  virtual void MarkRow(TRow row, bool marked, const std::string& tip) = 0;
  // Paints the grid now, while the caller still holds the thread.
  virtual void RepaintGrid() = 0;

  // The status line under the form: how the last operation ended, one line
  // (the whole text also when the pointer rests on it).
  virtual void SetStatus(const std::string& text) = 0;

  // The application-wide wait cursor on or off (see TBusyCursor).
  virtual void SetBusy(bool busy) = 0;
  // Modal boxes owned by the window: "Ошибка" with the error icon, and
  // "Предупреждение" with the warning icon; each returns once closed.
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowWarning(const std::string& text) = 0;

  // A save dialog owned by the window, for a workbook (*.xlsx), proposing
  // path (its folder and name); the path chosen, empty when the user cancelled.
  virtual std::string AskSavePath(const std::string& title, const std::string& path) = 0;

  // Opens "Монитор" over link (port name and address set, port closed); the
  // window waits while it is open. Does nothing when it is open already.
  virtual void OpenMonitor(std::unique_ptr<TModbus> link) = 0;
  // Opens "Инвентаризация" (a TInventoryWindow over the main window); the
  // window waits while it is open. Does nothing when it is open already.
  virtual void OpenInventory() = 0;
  // From any thread: the window's thread calls TMainWindow::DatabaseChanged
  // soon (the journal's sender tried the database).
  virtual void PostDatabaseChanged() = 0;
};

// The wait cursor for a scope: off again on every path.
class TBusyCursor {
 public:
  explicit TBusyCursor(TFormView& view) : view_(view) { view_.SetBusy(true); }
  ~TBusyCursor() { view_.SetBusy(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TFormView& view_;
};
