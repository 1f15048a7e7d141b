#pragma once
// Shared pieces of the Windows window tests: the settings file beside the
// test program, a shown main window driven through its real controls, the
// thread's message loop, and an error-box closer.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "ui/win32/form1.h"

// Dispatches every message waiting for this thread, through the window's key
// preview and dialog keys as the program's loop does.
void Pump(TForm1* form);

// Removes the settings file around each test.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteIni(const std::string& text);
  std::string ReadIni() const;
  // A shown, active main window.
  std::unique_ptr<TForm1> ShowForm(TFormOptions options = {});
  // Posts a key press (down and up) to the focused control and dispatches it.
  void PressKey(TForm1& form, WORD key);
  // Clicks a button as a user's mouse would.
  static void Click(HWND button);
};

std::wstring TextOf(HWND hwnd);
// The hint the window's tooltip shows for part (a control of the form).
std::wstring HintOf(const TForm1& form, HWND part);
// The same for the tool id of owner (a rectangle of a control).
std::wstring HintOf(const TForm1& form, HWND owner, UINT_PTR id);

// What one error box showed.
struct TSeenBox {
  std::wstring caption;
  std::wstring text;
  bool error_icon = false;
  int buttons = 0;           // visible push buttons
  bool wait_cursor = false;  // the wait cursor was set while it showed
  bool owned_by_form = false;
  // The text, measured in its control's font at its width, fits the control,
  // and the control the box.
  bool text_fits = false;
};

// Finds every message box of this thread on a timer and closes it as a user
// pressing OK would, remembering what it said.
class BoxCloser {
 public:
  // form: the window that ought to own the boxes.
  explicit BoxCloser(HWND form);
  ~BoxCloser();
  const HWND form;
  std::vector<TSeenBox> boxes;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
  UINT_PTR timer_;
};

using TColumn = std::array<std::string, TForm1::kRows>;
TColumn ValueColumn(const TForm1& form);
