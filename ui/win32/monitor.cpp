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
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
// The client area it opens with, and the least it keeps, at 96 dpi.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kMinWidth = 480, kMinHeight = 360;
constexpr int kMargin = 8, kRow = 23, kRowHeight = 22;
// Posted by the reading thread: readings to take.
constexpr UINT kWakeMessage = WM_APP + 1;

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

TMonitor::TMonitor(std::unique_ptr<TModbus> link, HWND owner)
    : readings_(*this, std::move(link)),
      Plot(readings_.Data(), [this] { return static_cast<double>(span_); }),
      owner_(owner) {
  RegisterWindowClass(kClassName, ObjectWindowProc<TMonitor>, COLOR_BTNFACE + 1, true);
  HWND hwnd =
      CreateWindowExW(kExStyle, kClassName, platform::win32::Wide(Tr(kMonitorCaption)).c_str(),
                      kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight, owner, nullptr,
                      GetModuleHandleW(nullptr), this);
  if (!hwnd) RaiseLastLogError();
  hwnd_ = hwnd;
  CreateComponents();
  dpi_ = DpiOf(hwnd);
  SetFonts(dpi_);
  // The client area of kWidth x kHeight, centred over the owner.
  RECT outer{0, 0, Scale(kWidth, dpi_), Scale(kHeight, dpi_)};
  AdjustRectForDpi(outer, kStyle, kExStyle, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT over{};
  GetWindowRect(owner, &over);
  SetWindowPos(hwnd, nullptr, (over.left + over.right - width) / 2,
               std::max<int>((over.top + over.bottom - height) / 2, 0), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  // Modal: the owner waits until the monitor closes.
  EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(PauseButton);
  readings_.Start();
}

TMonitor::~TMonitor() {
  Close();
}

void TMonitor::CreateComponents() {
  HWND hwnd = hwnd_;
  IntervalLabel = MakeLabel(hwnd, kIntervalLabel);
  IntervalSpinEdit.Create(hwnd, kIdInterval);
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
  for (int c = 0; c < kStatColumnCount; ++c) StatsGrid.SetCell(c + 1, 0, Tr(kStatColumns[c]));
  StatsGrid.SetCell(0, 1, Tr(RowCaption(kRowL)));
  StatsGrid.SetCell(0, 2, Tr(RowCaption(kRowT)));
  LinkLabel = MakeLabel(hwnd, "");
  StatusLabel = MakeLabel(hwnd, "");
}

void TMonitor::SetFonts(int dpi) {
  HFONT old = font_;
  font_ = MakeFont(dpi, FW_NORMAL);
  SetChildFonts(hwnd_, font_);
  Plot.SetFont(font_, dpi);
  if (old) DeleteObject(old);
}

void TMonitor::Layout() {
  HWND hwnd = hwnd_;
  if (!hwnd) return;
  const int dpi = dpi_;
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
  SetWindowTextW(PauseButton, platform::win32::Wide(Tr(kContinueCaption)).c_str());
  const int pause_width = fit(PauseButton) + pad;
  SetPauseCaption(Tr(readings_.Reading() ? kPauseCaption : kContinueCaption));
  int right = client.right - margin;
  for (auto [button, width] : {std::pair{SaveButton, fit(SaveButton) + pad},
                               {ClearButton, fit(ClearButton) + pad},
                               {PauseButton, pause_width}}) {
    right -= width;
    MoveWindow(button, right, margin, width, row, TRUE);
    right -= Scale(6, dpi);
  }
  // Below: the plot takes what the statistics and the status line leave.
  const int row_height = Scale(kRowHeight, dpi);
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
  for (int c = 1; c <= kStatColumnCount; ++c)
    StatsGrid.SetColWidth(c, (stats_width - first - 4) / kStatColumnCount);
  MoveWindow(StatsGrid.Handle(), margin, stats_top, stats_width, stats_height, TRUE);
  const int plot_top = margin + row + margin;
  MoveWindow(Plot.Handle(), margin, plot_top, client.right - 2 * margin,
             std::max(stats_top - margin - plot_top, 1), TRUE);
}

bool TMonitor::PreTranslateMessage(MSG& msg) {
  HWND hwnd = hwnd_;
  if (!hwnd || (msg.hwnd != hwnd && !IsChild(hwnd, msg.hwnd))) return false;
  return IsDialogMessageW(hwnd, &msg) != FALSE;
}

void TMonitor::Close() {
  HWND hwnd = hwnd_;
  if (!hwnd) return;
  readings_.Stop();  // the port is closed from here on
  // Enabled before the monitor goes, so that it becomes the active window again.
  EnableWindow(owner_, TRUE);
  DestroyWindow(hwnd);
}

LRESULT TMonitor::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case kWakeMessage:
      readings_.OnWake();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      RECT least{0, 0, Scale(kMinWidth, dpi_), Scale(kMinHeight, dpi_)};
      AdjustRectForDpi(least, kStyle, kExStyle, dpi_);
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      SetFonts(dpi_);
      MoveToSuggested(hwnd, lparam);
      Layout();
      return 0;
    }
    case WM_CLOSE:
      Close();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

void TMonitor::OnCommand(int id, int code) {
  if (id == IDCANCEL) {
    Close();  // Esc, as in a dialog
    return;
  }
  if (code == EN_KILLFOCUS) {
    if (id == kIdInterval) IntervalSpinEdit.Normalize();
    if (id == kIdSpan) SpanSpinEdit.Normalize();
    return;
  }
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
  if (HWND hwnd = hwnd_.load()) PostMessageW(hwnd, kWakeMessage, 0, 0);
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
  return AskSaveFile(hwnd_, Tr(kSaveCaption), proposed, L"CSV (*.csv)\0*.csv\0", L"csv");
}

int TMonitor::Interval() const {
  return IntervalSpinEdit.Value();
}

int TMonitor::Span() const {
  return span_;
}
