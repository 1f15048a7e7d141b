#pragma once
// "Инвентаризация" as a native Win32 window over the inventory's behaviour
// (app/window/inventory_window.h): a list view of the lines with check boxes
// and their progress, the address range, start/stop, save, a list view of the
// rows and a status line. Modal: its owner, the main window, takes no input
// while it is open; closing it (its close button, Esc, Alt+F4) stops a scan
// under way first, then enables the owner again.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/window/inventory_view.h"
#include "app/window/inventory_window.h"
#include "ui/win32/spin_edit.h"
#include "ui/win32/tool_window.h"
#include "ui/win32/win.h"

class TMainWindow;

class TInventoryDialog : public TToolWindow, public TInventoryView {
 public:
  // Shows the window over owner; a failure to make it is raised.
  TInventoryDialog(TMainWindow& main, HWND owner);
  // Closes the window if it is still open.
  ~TInventoryDialog() override;
  TInventoryDialog(const TInventoryDialog&) = delete;
  TInventoryDialog& operator=(const TInventoryDialog&) = delete;

  // The window's messages (ObjectWindowProc).
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);

  bool Running() const { return window_.Running(); }
  TInventoryWindow& Behaviour() { return window_; }
  static const wchar_t* ClassName();

  // The save dialog; GetSaveFileNameW unless a test puts its own in.
  std::function<std::string(const std::string&)> save_dialog;

  // Components.
  HWND LinesList = nullptr;  // column 0 the line with its check box, column 1 its progress
  HWND FromLabel = nullptr;
  TSpinEdit FromSpinEdit{kInventoryAddressLow, kInventoryAddressHigh};
  HWND ToLabel = nullptr;
  TSpinEdit ToSpinEdit{kInventoryAddressLow, kInventoryAddressHigh};
  HWND StartButton = nullptr;
  HWND SaveButton = nullptr;
  HWND RowsList = nullptr;
  HWND StatusLabel = nullptr;

  // TInventoryView
  void SetLines(const std::vector<std::string>& lines) override;
  bool LineChecked(int index) const override;
  void SetLineProgress(int index, const std::string& text) override;
  int From() const override;
  int To() const override;
  void SetStartCaption(const std::string& caption) override;
  void ClearRows() override;
  void AddRow(const std::array<std::string, kInventoryFieldCount>& cells) override;
  void SetStatus(const std::string& text) override;
  void Wake() override;
  std::string AskSavePath(const std::string& proposed) override;

 private:
  // TToolWindow
  void CreateComponents() override;
  void Layout() override;
  void BeforeShow() override;
  void Stop() override;  // a scan under way

  void OnCommand(int id, int code);

  TInventoryWindow window_;
};
