#pragma once
// The frame both tool windows ("Монитор", "Инвентаризация") share: a resizable
// window over its owner, opened at a client size drawn at 96 dpi and centred
// over the owner, kept no smaller than its least size, following the monitor's
// dpi, modal (the owner takes no input while it is open), with the dialog keys,
// and closed by its close button, Alt+F4 or Esc. A tool window derives from it
// and supplies its controls, their layout and what stops when it closes.
// Failing to make the window is raised (RaiseLastLogError).

#include <atomic>
#include <string>

#include "ui/win32/win.h"

class TToolWindow {
 public:
  TToolWindow(const TToolWindow&) = delete;
  TToolWindow& operator=(const TToolWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  bool IsOpen() const { return hwnd_ != nullptr; }
  // The dialog keys (Tab, Space, Enter, Esc) for one message of the thread's
  // loop; true when it was dispatched here.
  bool PreTranslateMessage(MSG& msg);
  // Stops what runs (Stop), enables the owner and destroys the window.
  void Close();

 protected:
  // The window's class and its client sizes at 96 dpi: opened, and the least.
  struct TFrame {
    const wchar_t* class_name;
    int width, height;
    int min_width, min_height;
  };
  TToolWindow(const TFrame& frame, HWND owner) : frame_(frame), owner_(owner) {}
  // The derived class closes the window (Close) while its members still live.
  virtual ~TToolWindow();

  // Makes the window (proc: ObjectWindowProc of the derived class, object its
  // this), its controls and fonts, centres it over the owner, lays it out, and
  // shows it, modal, with the focus on focus (a control CreateComponents made).
  void Open(WNDPROC proc, void* object, const std::string& caption, HWND* focus);
  // The messages of the frame: size, least size, dpi, close, end; the rest
  // the default way. The derived class passes it whatever it leaves.
  LRESULT FrameMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // Posts message to the window while it is open (from any thread).
  void Post(UINT message);

  virtual void CreateComponents() = 0;
  // Places every control for the client size.
  virtual void Layout() = 0;
  // After the controls have font at dpi; before the first Layout, and at each dpi change.
  virtual void FontsSet(HFONT /*font*/, int /*dpi*/) {}
  // Before the window first shows.
  virtual void BeforeShow() {}
  // What runs stops, before the window goes.
  virtual void Stop() = 0;

  int Dpi() const { return dpi_; }
  HWND Owner() const { return owner_; }

 private:
  void SetFonts(int dpi);

  const TFrame frame_;
  HWND owner_;
  std::atomic<HWND> hwnd_{nullptr};  // another thread posts to it
  HFONT font_ = nullptr;
  int dpi_ = 96;
};
