/*
 * Builds the monitor tool window and hands its events to the readings object. The constructor
 * opens the window through TToolWindow, whose CreateComponents and Layout hooks are overridden
 * here, and starts the readings only afterwards. The reading thread calls Wake, which posts a
 * private message; HandleMessage passes it back to the readings on the window's thread, and they
 * update the controls through the TMonitorView setters. Control notifications go through OnCommand
 * to the readings. interval_ and span_ are updated only when a spin edit's value really changes.
 */
#include "ui/win32/monitor.h"

#include <algorithm>
#include <vector>

#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"

namespace {

const wchar_t kClassName[] = L"TMonitor";
// The client area it opens with, and the least it keeps, at 96 dpi.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kMinWidth = 480, kMinHeight = 360;
constexpr int kMargin = 8, kRow = 23, kRowHeight = 22;
// Posted by the reading thread: readings to take.
constexpr UINT kWakeMessage = WM_APP + 1;

// Control IDs from 200 up, each one more than the last; OnCommand tells notifications apart by
// them.
enum : int { kIdInterval = 200, kIdSpan, kIdPause, kIdClear, kIdSave };

// The captions are the tables' (monitor_view.h), looked up here.
HWND MakeButton(HWND parent, const char* text, int id) {
  return MakeChild(parent, WC_BUTTONW, platform::win32::Wide(Tr(text)).c_str(),
                   WS_TABSTOP | BS_PUSHBUTTON, id);
}

HWND MakeLabel(HWND parent, const char* text, DWORD style = 0) {
  return MakeChild(parent, WC_STATICW, platform::win32::Wide(Tr(text)).c_str(),
                   SS_LEFT | SS_NOPREFIX | style);
}

}  // namespace

const wchar_t* TMonitor::ClassName() {
  return kClassName;
}

// readings_ is declared before Plot in the class, so it is built first and Plot can hold a
// reference to its data; the span reaches the plot through a lambda, so each paint uses the
// current span_.
TMonitor::TMonitor(std::unique_ptr<TModbus> link, HWND owner)
    : TToolWindow({kClassName, kWidth, kHeight, kMinWidth, kMinHeight}, owner),
      readings_(*this, std::move(link)),
      Plot(readings_.Data(), [this] { return static_cast<double>(span_); }) {
  Open(ObjectWindowProc<TMonitor>, this, Tr(kMonitorCaption), &PauseButton);
  // Started only after Open, so a wake from the reading thread has a window to post to.
  readings_.Start();
}

TMonitor::~TMonitor() {
  Close();
}

void TMonitor::CreateComponents() {
  HWND hwnd = Handle();
  IntervalLabel = MakeLabel(hwnd, kIntervalLabel);
  IntervalSpinEdit.Create(hwnd, kIdInterval);
  // The first values equal the initial interval_ and span_, so an EN_CHANGE caused by SetValue
  // finds no change and does not reach the readings.
  IntervalSpinEdit.SetValue(kIntervalFirst);
  SpanLabel = MakeLabel(hwnd, kSpanLabel);
  SpanSpinEdit.Create(hwnd, kIdSpan);
  SpanSpinEdit.SetValue(kSpanFirst);
  PauseButton = MakeButton(hwnd, kPauseCaption, kIdPause);
  ClearButton = MakeButton(hwnd, kClearCaption, kIdClear);
  SaveButton = MakeButton(hwnd, kSaveCaption, kIdSave);
  Plot.Create(hwnd);
  StatsGrid.Create(hwnd, 0);
  StatsGrid.AlignValuesRight();
  // Column 0 holds the row captions and row 0 the column headers; SetStat therefore shifts its
  // indices by one.
  for (int c = 0; c < kStatColumnCount; ++c) StatsGrid.SetCell(c + 1, 0, Tr(kStatColumns[c]));
  StatsGrid.SetCell(0, 1, Tr(RowCaption(kRowL)));
  StatsGrid.SetCell(0, 2, Tr(RowCaption(kRowT)));
  LinkLabel = MakeLabel(hwnd, "");
  StatusLabel = MakeLabel(hwnd, "");
}

void TMonitor::FontsSet(HFONT font, int dpi) {
  Plot.SetFont(font, dpi);
}

void TMonitor::Layout() {
  HWND hwnd = Handle();
  if (!hwnd) return;
  const int dpi = Dpi();
  RECT client{};
  GetClientRect(hwnd, &client);
  const int margin = Scale(kMargin, dpi), row = Scale(kRow, dpi);
  const auto fit = [&](HWND h) { return TextWidth(h) + Scale(6, dpi); };
  // The controls' row: labels and spin edits from the left, buttons from the right.
  int x = margin;
  MoveWindow(IntervalLabel, x, margin + Scale(4, dpi), fit(IntervalLabel), row, TRUE);
  x += fit(IntervalLabel);
  IntervalSpinEdit.SetBounds(x, margin, Scale(70, dpi), row);
  x += Scale(70, dpi) + margin * 2;
  MoveWindow(SpanLabel, x, margin + Scale(4, dpi), fit(SpanLabel), row, TRUE);
  x += fit(SpanLabel);
  SpanSpinEdit.SetBounds(x, margin, Scale(70, dpi), row);
  // The pause button as wide as its longer caption: the row never shifts.
  const int pad = Scale(20, dpi);
  // Measures the button while it shows the continue caption, then sets the caption that matches
  // the reading state.
  SetWindowTextW(PauseButton, platform::win32::Wide(Tr(kContinueCaption)).c_str());
  const int pause_width = fit(PauseButton) + pad;
  SetPauseCaption(Tr(readings_.Reading() ? kPauseCaption : kContinueCaption));
  int right = client.right - margin;
  // Laid out right to left with 6 px gaps at 96 dpi: Save is rightmost, then Clear, then Pause.
  for (auto [button, width] : {std::pair{SaveButton, fit(SaveButton) + pad},
                               {ClearButton, fit(ClearButton) + pad},
                               {PauseButton, pause_width}}) {
    right -= width;
    MoveWindow(button, right, margin, width, row, TRUE);
    right -= Scale(6, dpi);
  }
  // Below: the plot takes what the statistics and the status line leave.
  const int row_height = Scale(kRowHeight, dpi);
  // Built from the bottom up. At 96 dpi with a 640x480 client: bottom is 472, the status takes 428
  // to 472, link_top is 406, and stats_top is 406 - 8 - 70 = 328.
  const int status_height = 2 * row_height;
  const int stats_height = 3 * row_height + 4;
  const int bottom = client.bottom - margin;
  MoveWindow(StatusLabel, margin, bottom - status_height, client.right - 2 * margin, status_height,
             TRUE);
  const int link_top = bottom - status_height - row_height;
  MoveWindow(LinkLabel, margin, link_top, client.right - 2 * margin, row_height, TRUE);
  const int stats_top = link_top - margin - stats_height;
  StatsGrid.SetRowHeight(row_height);
  const int stats_width = client.right - 2 * margin;
  const int first = Scale(100, dpi);
  StatsGrid.SetColWidth(0, first);
  // The columns after the first share what is left equally; integer division may leave a few
  // pixels unused. At 96 dpi with a 640 client: (624 - 100 - 4) / count.
  for (int c = 1; c <= kStatColumnCount; ++c)
    StatsGrid.SetColWidth(c, (stats_width - first - 4) / kStatColumnCount);
  MoveWindow(StatsGrid.Handle(), margin, stats_top, stats_width, stats_height, TRUE);
  const int plot_top = margin + row + margin;
  MoveWindow(Plot.Handle(), margin, plot_top, client.right - 2 * margin,
             std::max(stats_top - margin - plot_top, 1), TRUE);
}

void TMonitor::Stop() {
  readings_.Stop();  // the port is closed from here on
}

LRESULT TMonitor::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    // Arrives on the window's thread, so the readings can update the controls from here.
    case kWakeMessage:
      readings_.OnWake();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    default:
      return FrameMessage(msg, wparam, lparam);
  }
}

void TMonitor::OnCommand(int id, int code) {
  if (id == IDCANCEL) {
    Close();  // Esc, as in a dialog
    return;
  }
  // Runs only when a spin edit loses the focus; it does not change the stored copies.
  if (code == EN_KILLFOCUS) {
    if (id == kIdInterval) IntervalSpinEdit.Normalize();
    if (id == kIdSpan) SpanSpinEdit.Normalize();
    return;
  }
  // The stored copy is compared first, so the readings restart their interval or span only for a
  // new value.
  if (code == EN_CHANGE) {
    if (id == kIdInterval && IntervalSpinEdit.Value() != interval_) {
      interval_ = IntervalSpinEdit.Value();
      readings_.IntervalChange();
    }
    if (id == kIdSpan && SpanSpinEdit.Value() != span_) {
      span_ = SpanSpinEdit.Value();
      readings_.SpanChange();
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kIdPause:
      readings_.PauseButtonClick();
      break;
    case kIdClear:
      readings_.ClearButtonClick();
      break;
    case kIdSave:
      readings_.SaveButtonClick();
      break;
    default:
      break;
  }
}

void TMonitor::Wake() {
  Post(kWakeMessage);
}

void TMonitor::RepaintPlot() {
  InvalidateRect(Plot.Handle(), nullptr, FALSE);
}

void TMonitor::SetStatus(const std::string& text) {
  SetWindowTextW(StatusLabel, WideLines(text).c_str());
}

void TMonitor::SetLinkHealth(const std::string& text) {
  SetWindowTextW(LinkLabel, platform::win32::Wide(text).c_str());
}

void TMonitor::SetStat(int row, int column, const std::string& text) {
  StatsGrid.SetCell(column + 1, row + 1, text);
}

void TMonitor::SetPauseCaption(const std::string& caption) {
  SetWindowTextW(PauseButton, platform::win32::Wide(caption).c_str());
}

std::string TMonitor::AskSavePath(const std::string& proposed) {
  if (save_dialog) return save_dialog(proposed);
  // The filter is a pair of null-terminated strings, as GetSaveFileNameW expects.
  return AskSaveFile(Handle(), Tr(kSaveCaption), proposed, L"CSV (*.csv)\0*.csv\0", L"csv");
}

// Reads the spin edit directly, while Span returns the copy taken at the last change.
int TMonitor::Interval() const {
  return IntervalSpinEdit.Value();
}

int TMonitor::Span() const {
  return span_;
}
