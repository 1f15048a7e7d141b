#pragma once
// The main window as a native Win32 window: the components of the shared
// layout and the view the window's behaviour (app/window/main_window.h) runs
// over. Messages reach the behaviour through the handlers below, named after
// their component and event.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/text/value_text.h"
#include "app/window/form_view.h"
#include "app/window/main_window.h"
#include "ui/win32/message_box.h"
#include "ui/win32/spin_edit.h"
#include "ui/win32/string_grid.h"
#include "ui/win32/win.h"

class TModbus;
class TInventoryDialog;
class TMonitor;

class TForm1 : public TFormView {
 public:
  // Creates the window, hidden, and runs FormCreate.
  explicit TForm1(TFormOptions options = {});
  // Destroys the window (FormDestroy) if it is still there.
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window; the first time centred on the primary monitor's work area.
  void Show();
  HWND Handle() const { return Form1Handle; }
  // The window's messages (ObjectWindowProc).
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // The window's class name, for finding it from outside.
  static const wchar_t* ClassName();

  // Key preview and the dialog keys (Tab, Space, Enter) for one message of
  // the thread's loop, the monitor's included: FormKeyDown sees every
  // key-down meant for the window before the focused control does. True when
  // the message was dispatched here.
  bool PreTranslateMessage(MSG& msg);

  TMainWindow& Behaviour() { return *behaviour_; }
  // "Монитор" while it is open, else null.
  TMonitor* Monitor() const;
  // "Инвентаризация" while it is open (F6, or "Сервис" → "Инвентаризация…").
  TInventoryDialog* Inventory() const;

  // The grid's rows.
  using enum TRow;
  static constexpr int kRows = ::kRows;
  // The text of column 1 in row.
  const std::string& ValueCell(int row) const { return DataStringGrid.Cell(1, row); }

  // Shows a box; ShowMessageBox unless a test puts its own in (it gets the
  // owner, the text, the caption and the type, and must return as the box does).
  std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)> message_box = ShowMessageBox;
  // The grid's context menu; TrackPopupMenu unless a test puts its own in (it
  // gets the menu and returns the command chosen, 0 for none).
  std::function<UINT(HMENU)> track_menu;
  // The save dialog; AskSaveFile unless a test puts its own in (it gets the
  // name proposed and returns the path chosen, empty when cancelled).
  std::function<std::string(const std::string&)> save_dialog;
  // Runs once the settings and the link are gone on a log-off or shut-down,
  // just before the process ends (the program's own clean-up goes here).
  std::function<void()> on_end_session;

  // Components, each named like the one of the stored layout.
  HWND Form1Handle = nullptr;
  // Form1Handle for other threads' posts; null once the window goes.
  std::atomic<HWND> post_target_{nullptr};
  HWND Panel2 = nullptr;
  HWND Label1 = nullptr;
  TSpinEdit PortSpinEdit{1, 255};
  HWND Label2 = nullptr;
  TSpinEdit AddrSpinEdit{1, 255};
  HWND UseAddrCheckBox = nullptr;
  HWND StartButton = nullptr;
  HWND Label3 = nullptr;
  HWND DispButton = nullptr;
  HWND TempButton = nullptr;
  HWND VerButton = nullptr;
  HWND SNButton = nullptr;
  HWND AddrButton = nullptr;
  TStringGrid DataStringGrid{2, ::kRows};
  // Beside the stored layout: the status line under the form, and the menus
  // of the journal and the log.
  HWND StatusLine = nullptr;
  HMENU MenuBar = nullptr;
  HWND AddrHint = nullptr;  // the hint of AddrSpinEdit
  HWND PortHint = nullptr;  // the hint of PortSpinEdit

  // TFormView: the grid, the boxes, the cursor, the monitor, then the controls
  void SetCell(TRow row, const std::string& text) override;
  void MarkRow(TRow row, bool marked, const std::string& tip) override;
  void SetStatus(const std::string& text) override;
  void RepaintGrid() override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void SetBusy(bool busy) override;
  void OpenMonitor(std::unique_ptr<TModbus> link) override;
  void OpenInventory() override;
  void PostDatabaseChanged() override;
  std::string AskSavePath(const std::string& title, const std::string& path) override;
  void SetCaption(const std::string& caption) override;
  void SetPortHint(const std::string& hint) override;
  int Port() const override;
  void SetPort(int port) override;
  int Address() const override;
  void SetAddress(int address) override;
  bool UseAddress() const override;
  void SetUseAddress(bool use) override;

 private:
  void CreateComponents();
  // The menu bar from the behaviour's menus, once FormCreate gave their paths.
  void CreateMenus();
  // The tip of a tool of the form's tooltip: the tool hwnd (a control, or
  // owner with a rectangle for id), its text kept in text.
  void SetTip(HWND owner, UINT_PTR id, const std::string& tip, std::wstring& text);
  // Places every component and sets the fonts for dpi.
  void Layout(int dpi);
  void OnCommand(int id, int code);
  void EndSession();

  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void FormKeyDown(WORD& key);
  void DataStringGridResize();
  // The menu at where (screen coordinates; -1, -1 from the keyboard).
  void DataStringGridContextPopup(LPARAM where);

  std::unique_ptr<TMainWindow> behaviour_;
  std::unique_ptr<TMonitor> monitor_;
  std::unique_ptr<TInventoryDialog> inventory_;
  std::wstring port_hint_;  // the tooltip keeps a pointer to it
  std::wstring status_tip_;
  std::wstring row_tip_;
  std::vector<TMenuCommand> menu_commands_;  // by menu id
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  int dpi_ = 96;
  bool shown_ = false;
  bool destroyed_ = false;
  bool created_ = false;  // FormCreate ran: changes are the user's
  int wait_cursor_ = 0;   // nesting of the wait cursor
};

// The main window of the running program.
extern TForm1* Form1;
