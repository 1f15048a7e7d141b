/*
 * Builds the inventory tool window: a checked list of lines with per-line progress, an address
 * range, start and save buttons, a results table and a status label. Its behaviour object window_
 * drives it through the setters here. That object gets button clicks, row double-clicks and
 * wake-ups from HandleMessage and OnCommand. The pacing thread touches no control; it calls Wake,
 * which posts kWakeMessage so OnWake runs on the window's thread. Layout places everything from
 * the client size at the window's dpi, widening columns and buttons where captions may be longer
 * in another language.
 */
#include "ui/win32/inventory.h"

#include <algorithm>

#include "app/text/tr.h"
#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"

namespace {

const wchar_t kClassName[] = L"TInventory";
// The client area it opens with, and the least it keeps, at 96 dpi.
constexpr int kWidth = 820, kHeight = 540;
// These minimums are passed to TToolWindow along with the opening size.
constexpr int kMinWidth = 560, kMinHeight = 400;
constexpr int kMargin = 8, kRow = 23, kLinesHeight = 130;
// Posted by the pacing thread: progress and lines to take.
constexpr UINT kWakeMessage = WM_APP + 2;

// The ids are consecutive from 300: kIdFrom is 301, and so on up to kIdRows at 305.
enum : int { kIdLines = 300, kIdFrom, kIdTo, kIdStart, kIdSave, kIdRows };

std::wstring Wide(const std::string& text) {
  return platform::win32::Wide(text);
}

// The captions are the tables' (inventory_view.h), looked up here.
HWND MakeButton(HWND parent, const char* text, int id) {
  return MakeChild(parent, WC_BUTTONW, Wide(Tr(text)).c_str(), WS_TABSTOP | BS_PUSHBUTTON, id);
}

HWND MakeLabel(HWND parent, const char* text, DWORD style = 0) {
  return MakeChild(parent, WC_STATICW, Wide(Tr(text)).c_str(), SS_LEFT | SS_NOPREFIX | style);
}

HWND MakeList(HWND parent, int id, DWORD extra) {
  HWND list = MakeChild(
      parent, WC_LISTVIEWW, L"",
      WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
      id);
  // Both lists get full-row select and grid lines; extra adds the check boxes that only the lines
  // list asks for.
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | extra);
  return list;
}

void AddColumn(HWND list, int index, const char* caption) {
  std::wstring text = Wide(Tr(caption));
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  // This is a first width; Layout sets every column's real width.
  column.cx = 80;
  column.pszText = text.data();
  ListView_InsertColumn(list, index, &column);
}

void SetItemText(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = Wide(text);
  ListView_SetItemText(list, row, column, wide.data());
}

int InsertItem(HWND list, int row, const std::string& text) {
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = wide.data();
  // Returns the index the item actually got, which the callers use for the item's later cells.
  return ListView_InsertItem(list, &item);
}

}  // namespace

const wchar_t* TInventoryDialog::ClassName() {
  return kClassName;
}

TInventoryDialog::TInventoryDialog(TMainWindow& main, HWND owner)
    : TToolWindow({kClassName, kWidth, kHeight, kMinWidth, kMinHeight}, owner),
      window_(*this, main) {
  Open(ObjectWindowProc<TInventoryDialog>, this, Tr(kInventoryCaption), &StartButton);
}

TInventoryDialog::~TInventoryDialog() {
  Close();
}

void TInventoryDialog::CreateComponents() {
  HWND hwnd = Handle();
  LinesList = MakeList(hwnd, kIdLines, LVS_EX_CHECKBOXES);
  AddColumn(LinesList, 0, kInventoryLinesLabel);
  // The second column has no caption and holds the per-line progress that SetLineProgress writes.
  AddColumn(LinesList, 1, "");
  FromLabel = MakeLabel(hwnd, kInventoryFromLabel);
  FromSpinEdit.Create(hwnd, kIdFrom);
  // The range opens at the inventory's default bounds.
  FromSpinEdit.SetValue(kInventoryAddressLow);
  ToLabel = MakeLabel(hwnd, kInventoryToLabel);
  ToSpinEdit.Create(hwnd, kIdTo);
  ToSpinEdit.SetValue(kInventoryAddressHigh);
  StartButton = MakeButton(hwnd, kInventoryStartCaption, kIdStart);
  SaveButton = MakeButton(hwnd, kInventorySaveCaption, kIdSave);
  RowsList = MakeList(hwnd, kIdRows, 0);
  for (int c = 0; c < kInventoryFieldCount; ++c) AddColumn(RowsList, c, kInventoryColumns[c]);
  StatusLabel = MakeLabel(hwnd, "");
}

void TInventoryDialog::BeforeShow() {
  window_.FormShow();
}

void TInventoryDialog::Layout() {
  HWND hwnd = Handle();
  if (!hwnd) return;
  const int dpi = Dpi();
  RECT client{};
  GetClientRect(hwnd, &client);
  const int margin = Scale(kMargin, dpi), row = Scale(kRow, dpi);
  const int width = client.right - 2 * margin;
  const auto fit = [&](HWND h) { return TextWidth(h) + Scale(6, dpi); };
  // The lines on top; the progress column takes what the line's leaves.
  const int lines_height = Scale(kLinesHeight, dpi);
  MoveWindow(LinesList, margin, margin, width, lines_height, TRUE);
  const int line_width = Scale(200, dpi);
  ListView_SetColumnWidth(LinesList, 0, line_width);
  // The progress column takes the rest, less 24 units at the right, but never less than 40.
  ListView_SetColumnWidth(LinesList, 1, std::max(width - line_width - Scale(24, dpi), 40));
  // The range from the left, the buttons from the right.
  const int top = margin + lines_height + margin;
  int x = margin;
  // Labels start 4 units lower than the spin edit beside them.
  MoveWindow(FromLabel, x, top + Scale(4, dpi), fit(FromLabel), row, TRUE);
  x += fit(FromLabel);
  FromSpinEdit.SetBounds(x, top, Scale(60, dpi), row);
  x += Scale(60, dpi) + margin;
  MoveWindow(ToLabel, x, top + Scale(4, dpi), fit(ToLabel), row, TRUE);
  x += fit(ToLabel);
  ToSpinEdit.SetBounds(x, top, Scale(60, dpi), row);
  // The start button as wide as its longer caption: the row never shifts.
  const int pad = Scale(20, dpi);
  // The button is measured with the stop caption and the current caption is put back, so the width
  // does not change when the caption switches.
  wchar_t caption[64] = {};
  GetWindowTextW(StartButton, caption, 64);
  SetWindowTextW(StartButton, Wide(Tr(kInventoryStopCaption)).c_str());
  const int start_width = fit(StartButton) + pad;
  SetWindowTextW(StartButton, caption);
  // Buttons are placed right to left. In an 820-wide client with margin 8, a 90-wide Save spans
  // 722 to 812, and Start ends 6 units further left, at 716.
  int right = client.right - margin;
  for (auto [button, w] :
       {std::pair{SaveButton, fit(SaveButton) + pad}, {StartButton, start_width}}) {
    right -= w;
    MoveWindow(button, right, top, w, row, TRUE);
    right -= Scale(6, dpi);
  }
  // The rows take what the status line leaves.
  const int status_height = 2 * Scale(20, dpi);
  const int bottom = client.bottom - margin;
  MoveWindow(StatusLabel, margin, bottom - status_height, width, status_height, TRUE);
  const int rows_top = top + row + margin;
  MoveWindow(RowsList, margin, rows_top, width,
             std::max(bottom - status_height - margin - rows_top, 1), TRUE);
  // The last entry is not read: the last column gets what the others leave, and never less than
  // 60.
  const int widths[kInventoryFieldCount] = {150, 55, 80, 50, 70, 60, 0};
  int used = 0;
  for (int c = 0; c + 1 < kInventoryFieldCount; ++c) {
    // Never narrower than its caption, which may be longer in another language.
    const std::wstring caption = Wide(Tr(kInventoryColumns[c]));
    const int column = std::max(
        Scale(widths[c], dpi), ListView_GetStringWidth(RowsList, caption.c_str()) + Scale(14, dpi));
    ListView_SetColumnWidth(RowsList, c, column);
    used += column;
  }
  ListView_SetColumnWidth(RowsList, kInventoryFieldCount - 1,
                          std::max(width - used - Scale(24, dpi), 60));
}

void TInventoryDialog::Stop() {
  window_.FormClose();  // the scan stopped and its ports closed from here on
}

LRESULT TInventoryDialog::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kWakeMessage:
      // This runs on the window's thread, whatever thread called Wake.
      window_.OnWake();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // Only double-clicks on the results list are handled; NMITEMACTIVATE carries the row.
      if (header->hwndFrom == RowsList && header->code == NM_DBLCLK)
        window_.RowDblClick(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem);
      return 0;
    }
    default:
      // Every other message goes to the frame's handling.
      return FrameMessage(msg, wparam, lparam);
  }
}

void TInventoryDialog::OnCommand(int id, int code) {
  if (id == IDCANCEL) {
    Close();  // Esc, as in a dialog
    return;
  }
  if (code == EN_KILLFOCUS) {
    if (id == kIdFrom) FromSpinEdit.Normalize();
    if (id == kIdTo) ToSpinEdit.Normalize();
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == kIdStart) window_.StartButtonClick();
  if (id == kIdSave) window_.SaveButtonClick();
}

void TInventoryDialog::SetLines(const std::vector<std::string>& lines) {
  ListView_DeleteAllItems(LinesList);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = InsertItem(LinesList, static_cast<int>(i), lines[i]);
    // Every line starts checked; LineChecked reads the box back by the same index.
    ListView_SetCheckState(LinesList, row, TRUE);
  }
}

bool TInventoryDialog::LineChecked(int index) const {
  return ListView_GetCheckState(LinesList, index) != FALSE;
}

void TInventoryDialog::SetLineProgress(int index, const std::string& text) {
  SetItemText(LinesList, index, 1, text);
}

int TInventoryDialog::From() const {
  return FromSpinEdit.Value();
}

int TInventoryDialog::To() const {
  return ToSpinEdit.Value();
}

void TInventoryDialog::SetStartCaption(const std::string& caption) {
  SetWindowTextW(StartButton, Wide(caption).c_str());
}

void TInventoryDialog::ClearRows() {
  ListView_DeleteAllItems(RowsList);
}

void TInventoryDialog::AddRow(const std::array<std::string, kInventoryFieldCount>& cells) {
  // The row is appended after the last one, and the returned index receives the other cells.
  const int row = InsertItem(RowsList, ListView_GetItemCount(RowsList), cells[0]);
  for (int c = 1; c < kInventoryFieldCount; ++c)
    SetItemText(RowsList, row, c, cells[static_cast<size_t>(c)]);
}

void TInventoryDialog::SetStatus(const std::string& text) {
  SetWindowTextW(StatusLabel, WideLines(text).c_str());
}

void TInventoryDialog::Wake() {
  Post(kWakeMessage);
}

std::string TInventoryDialog::AskSavePath(const std::string& proposed) {
  if (save_dialog) return save_dialog(proposed);
  // The literal's own terminator after the last NUL gives the double NUL that ends the filter
  // list; a save_dialog hook gets only the proposed name.
  return AskSaveFile(Handle(), Tr(kInventorySaveCaption), proposed, L"Excel (*.xlsx)\0*.xlsx\0",
                     L"xlsx");
}
