#pragma once
// The main window as a native Win32 window: port and address, the six sensor
// operations and the grid of values. All behaviour comes from the handlers
// below, named after their component and event, over the application core.

#include <functional>
#include <memory>
#include <string>

#include "app/value_text.h"
#include "ui/win32/spin_edit.h"
#include "ui/win32/string_grid.h"
#include "ui/win32/win.h"

class TModbus;

class TForm1 {
 public:
  // Creates the window, hidden, and runs FormCreate.
  TForm1();
  // Destroys the window (FormDestroy) if it is still there.
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window; the first time centred on the primary monitor's work area.
  void Show();
  HWND Handle() const { return Form1Handle; }
  // The window's class name, for finding it from outside.
  static const wchar_t* ClassName();

  // Key preview and the dialog keys (Tab, Space, Enter) for one message of
  // the thread's loop: FormKeyDown sees every key-down meant for the window
  // before the focused control does. True when the message was dispatched here.
  bool PreTranslateMessage(MSG& msg);

  // The grid's rows.
  using enum TRow;
  static constexpr int kRows = ::kRows;
  // The text of column 1 in row.
  const std::string& ValueCell(int row) const { return DataStringGrid.Cell(1, row); }

  // Shows a failure; MessageBoxW unless a test puts its own in (it gets the
  // owner, the text, the caption and the type, and must return as the box does).
  std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)> message_box = MessageBoxW;
  // Runs once the settings and the link are gone on a log-off or shut-down,
  // just before the process ends (the program's own clean-up goes here).
  std::function<void()> on_end_session;

  // Components, each named like the one of the stored layout.
  HWND Form1Handle = nullptr;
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
  HWND AddrHint = nullptr;  // the hint of AddrSpinEdit

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  void CreateComponents();
  // Places every component and sets the fonts for dpi.
  void Layout(int dpi);
  void OnCommand(int id, int code);
  void EndSession();

  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void FormKeyDown(WORD& key);
  void DataStringGridResize();

  void StartButtonClick();
  void DispButtonClick();
  void TempButtonClick();
  void VerButtonClick();
  void SNButtonClick();
  void AddrButtonClick();

  void LoadIni();
  void SaveIni();
  void PrepareModbus();

  // A single-value button: open, empty the cell, read, show; the error box on failure.
  void ReadOne(TRow row);
  void SetCell(int row, const std::string& text);
  void RepaintGrid();
  void ShowError(const std::string& text);

  std::unique_ptr<TModbus> Modbus;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  int dpi_ = 96;
  bool shown_ = false;
  bool destroyed_ = false;
  int wait_cursor_ = 0;  // nesting of the wait cursor
  friend class TWaitCursor;
};

// The main window of the running program.
extern TForm1* Form1;
