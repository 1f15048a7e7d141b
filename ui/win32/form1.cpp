/*
 * Builds the main window from the shared layout table and passes its events to the behaviour
 * object, which drives the window back through the TFormView methods. The constructor creates the
 * window and its controls, runs FormCreate, and then builds the menu bar from the behaviour's
 * menus. Layout rescales every control and font for a dpi and runs again when the menu bar appears
 * or the dpi changes. Keys pass through PreTranslateMessage before the focused control sees them,
 * and commands reach OnCommand by control id or menu id. Other threads reach the window only by
 * posting to post_target_, which is cleared when the window goes.
 */
#include "ui/win32/form1.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <type_traits>

#include "app/text/tr.h"
#include "app/window/form_fit.h"
#include "app/window/form_layout.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"
#include "ui/win32/inventory.h"
#include "ui/win32/monitor.h"
#include "ui/win32/panel.h"

// The destructor clears this only while it still points at the form being destroyed.
TForm1* Form1 = nullptr;

namespace {

const wchar_t kFormClass[] = L"TForm1";
// Layout computes the outer size from these styles, so the window and AdjustRectForDpi must agree
// on them.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Lets Tab and the arrow keys move into the panel's children when IsDialogMessage runs on the
// form.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

// Control ids, from the component's place in the layout table; none is
// IDOK or IDCANCEL, which the dialog keys send.
constexpr int kFirstId = 100;
// Posted by the journal's sender thread (PostDatabaseChanged).
constexpr UINT kDatabaseMessage = WM_APP + 2;
// OnCommand inverts this by subtracting kFirstId; a component of value 4 gets id 104.
constexpr int IdOf(TComponent c) {
  return kFirstId + static_cast<int>(c);
}

// A label, a push button or the check box of the table.
HWND MakeControl(HWND parent, const TComponentLayout& c) {
  const std::wstring text = platform::win32::Wide(c.text);
  switch (c.kind) {
    case TComponentKind::kLabel:
      return MakeChild(parent, WC_STATICW, text.c_str(), SS_LEFT | SS_NOPREFIX);
    case TComponentKind::kCheckBox:
      return MakeChild(parent, WC_BUTTONW, text.c_str(), WS_TABSTOP | BS_AUTOCHECKBOX,
                       IdOf(c.component));
    // Any other kind gets a push button; the grid and the spin edits never come here, because
    // CreateComponents builds them itself.
    default:
      return MakeChild(parent, WC_BUTTONW, text.c_str(), WS_TABSTOP | BS_PUSHBUTTON,
                       IdOf(c.component));
  }
}

// Menu ids: past every control's; none is IDOK or IDCANCEL either.
constexpr int kFirstMenuId = 1000;
// The tool of the row tip, in the grid.
constexpr UINT_PTR kRowTipId = 1;

// A tooltip tool for control, with text.
void AddTool(HWND tooltip, HWND form, HWND control, wchar_t* text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes the whole control the hot area, and TTF_SUBCLASS lets the tooltip see the
  // control's mouse messages without relaying by the form.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = form;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A tooltip tool for each part of a spin edit, with text.
void AddHint(HWND tooltip, HWND form, const TSpinEdit& spin, wchar_t* text) {
  // The up-down is a window of its own, so it gets its own tool with the same text.
  for (HWND part : {spin.Edit(), spin.UpDown()}) AddTool(tooltip, form, part, text);
}

// Labels and the check box take what their text needs, as they did where the
// layout was drawn: the widths given are what the text took in that font. A
// text longer than that (another language's) moves or widens the control as
// FitSpan says, a push button's too.
void PlaceFitting(HWND hwnd, const TComponentLayout& c, int extra, int dpi) {
  // needed is in device pixels at dpi: the text's width plus room for a check box or a button
  // frame.
  const int needed = TextWidth(hwnd) + extra;
  // FitSpan works in 96-dpi units, so needed is converted back and rounded up: 151 pixels at 144
  // dpi gives (14496 + 143) / 144 = 101. The max below keeps the width at least needed where
  // Scale's rounding would fall short.
  const TSpan span = FitSpan(c.component, (needed * kDesignDpi + dpi - 1) / dpi);
  MoveWindow(hwnd, Scale(span.left, dpi), Scale(c.top, dpi),
             std::max(Scale(span.width, dpi), needed), Scale(c.height, dpi), TRUE);
}

void Place(HWND hwnd, int left, int top, int width, int height, int dpi) {
  MoveWindow(hwnd, Scale(left, dpi), Scale(top, dpi), Scale(width, dpi), Scale(height, dpi), TRUE);
}

// Only push-style buttons answer WM_GETDLGCODE with one of these flags, so edits and check boxes
// are excluded.
bool IsPushButton(HWND hwnd) {
  return hwnd && (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) &
                  (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

const wchar_t* TForm1::ClassName() {
  return kFormClass;
}

TForm1::TForm1(TFormOptions options)
    : behaviour_(std::make_unique<TMainWindow>(*this, std::move(options))) {
  RegisterWindowClass(kFormClass, ObjectWindowProc<TForm1>, COLOR_BTNFACE + 1, true);
  // The size given here is a first guess; Layout sets the real outer size for the dpi once the
  // controls exist.
  Form1Handle =
      CreateWindowExW(kFormExStyle, kFormClass, platform::win32::Wide(Tr(kFormCaption)).c_str(),
                      kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, kFormClientWidth, kFormClientHeight,
                      nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!Form1Handle) RaiseLastLogError();
  // From here on, other threads may post to the window.
  post_target_.store(Form1Handle);
  // The order matters: FormCreate needs the controls, and CreateMenus needs the menus prepared by
  // the behaviour's FormCreate.
  CreateComponents();
  FormCreate();
  CreateMenus();
}

TForm1::~TForm1() {
  monitor_.reset();  // its readings end, and its port closes, before the log's last line
  // DestroyWindow runs WM_DESTROY (FormDestroy, once) and WM_NCDESTROY, which nulls Form1Handle; a
  // window already gone is skipped.
  if (Form1Handle) DestroyWindow(Form1Handle);
  // Fonts are deleted after the window, so no control is left holding a deleted font.
  if (font_) DeleteObject(font_);
  if (bold_font_) DeleteObject(bold_font_);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
  HWND form = Form1Handle;
  Panel2 = CreatePanel(form);
  // Labels first, then the rest in the tab order; labels and the up-downs are no tab stops.
  HWND* const controls[] = {&Label1,      nullptr,     &Label2,     nullptr,     &UseAddrCheckBox,
                            &StartButton, &Label3,     &DispButton, &TempButton, &VerButton,
                            &SNButton,    &AddrButton, nullptr};
  // The array is indexed by the component's value, and this ties its size to the layout table.
  static_assert(std::size(controls) == kFormLayout.size());
  for (const TComponentLayout& c : kFormLayout)
    if (c.kind == TComponentKind::kLabel)
      *controls[static_cast<size_t>(c.component)] = MakeControl(Panel2, LocalLayout(c.component));
  // Windows created in this order follow each other in z-order, which is the order IsDialogMessage
  // walks with Tab.
  for (TComponent component : kFormTabOrder) {
    const int id = IdOf(component);
    if (component == TComponent::kDataStringGrid)
      DataStringGrid.Create(Panel2, id);
    else if (component == TComponent::kPortSpinEdit)
      PortSpinEdit.Create(Panel2, id);
    else if (component == TComponent::kAddrSpinEdit)
      AddrSpinEdit.Create(Panel2, id);
    else
      *controls[static_cast<size_t>(component)] = MakeControl(Panel2, LocalLayout(component));
  }

  // Column 0 holds the row captions; column 1 holds the values that SetCell writes.
  for (int row = 0; row < kRows; ++row)
    DataStringGrid.SetCell(0, row, Tr(RowCaption(static_cast<TRow>(row))));
  // Layout replaces these stored widths: it scales column 0, and DataStringGridResize gives column
  // 1 the rest.
  DataStringGrid.SetColWidth(0, kGridStoredWidths[0]);
  DataStringGrid.SetColWidth(1, kGridStoredWidths[1]);
  DataStringGrid.on_resize = [this] { DataStringGridResize(); };
  DataStringGrid.on_dbl_click = [this](int row) { behaviour_->DataStringGridDblClick(row); };
  DataStringGrid.on_context_menu = [this](LPARAM where) { DataStringGridContextPopup(where); };
  // Without SS_NOTIFY a static lets the mouse pass through, and its tooltip would never show.
  StatusLine = MakeChild(Panel2, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_NOTIFY);

  // One tooltip window serves every hint: both spin edits, the status line and the marked row.
  AddrHint = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
  // If the tooltip could not be created, every SetTip and MarkRow returns early and the hints are
  // simply absent.
  if (AddrHint) {
    // The array is static, so the text lives as long as the program; it names the M and N keys
    // that FormKeyDown uses to step the address.
    static wchar_t hint[] = L"M +\r\nN -";
    AddHint(AddrHint, form, AddrSpinEdit, hint);
    // port_hint_ and status_tip_ are members, so SetTip can rewrite them and hand the tooltip
    // their new buffers.
    port_hint_ = L" ";
    AddHint(AddrHint, form, PortSpinEdit, port_hint_.data());
    status_tip_ = L"";
    AddTool(AddrHint, form, StatusLine, status_tip_.data());
    // The marked row's tip: a rectangle of the grid, set when the row is marked.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // Without TTF_IDISHWND, rect is the hot area; it is left empty here, so this tip shows nowhere
    // until MarkRow sets a row's band.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = DataStringGrid.Handle();
    tool.uId = kRowTipId;
    tool.lpszText = row_tip_.data();
    SendMessageW(AddrHint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A width makes the tooltip break its text at CR LF, and long lines at words.
    SendMessageW(AddrHint, TTM_SETMAXTIPWIDTH, 0, 400);
  }

  // The first layout uses the dpi of the monitor the window opened on; WM_DPICHANGED lays out
  // again later.
  Layout(DpiOf(form));
}

void TForm1::Layout(int dpi) {
  dpi_ = dpi;
  HFONT old_font = font_;
  HFONT old_bold = bold_font_;
  // New fonts are made before the old ones are deleted, so no control ever points at a freed font.
  font_ = MakeFont(dpi, FW_NORMAL);
  bold_font_ = MakeFont(dpi, FW_BOLD);
  SetChildFonts(Form1Handle, font_);
  // This runs after SetChildFonts, so the start button keeps the bold face.
  SendMessageW(StartButton, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), FALSE);
  if (AddrHint) SendMessageW(AddrHint, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (HFONT font : {old_font, old_bold})
    if (font) DeleteObject(font);

  // The client area at dpi is grown to the outer size by the styles and the menu bar. On the first
  // call there is no menu yet, so CreateMenus lays out again.
  RECT outer{0, 0, Scale(kFormClientWidth, dpi), Scale(kWindowClientHeight, dpi)};
  AdjustRectForDpi(outer, kFormStyle, kFormExStyle, dpi, MenuBar != nullptr);
  SetWindowPos(Form1Handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(Panel2, 0, 0, Scale(kFormClientWidth, dpi), Scale(kWindowClientHeight, dpi), TRUE);
  Place(StatusLine, kStatusLeft, kStatusTop, kStatusWidth, kStatusHeight, dpi);

  // The check mark's system width scaled by dpi / 96, plus 6 units of gap: 15 at 144 dpi gives 22
  // + 9 = 31.
  const int check_extra = GetSystemMetrics(SM_CXMENUCHECK) * dpi / kDesignDpi + Scale(6, dpi);
  // A push button's frame and the room Windows keeps beside its text.
  const int button_extra = Scale(16, dpi);
  DataStringGrid.SetRowHeight(Scale(kGridRowHeight, dpi));
  DataStringGrid.SetColWidth(0, Scale(kGridColumn0Width, dpi));
  // Spin edits and the grid take their table bounds, scaled. Push buttons fit their text. Labels
  // and the check box fall through here and are placed below.
  for (const TComponentLayout& c : kFormLayout) {
    switch (c.component) {
      case TComponent::kPortSpinEdit:
      case TComponent::kAddrSpinEdit:
        (c.component == TComponent::kPortSpinEdit ? PortSpinEdit : AddrSpinEdit)
            .SetBounds(Scale(c.left, dpi), Scale(c.top, dpi), Scale(c.width, dpi),
                       Scale(c.height, dpi));
        break;
      case TComponent::kDataStringGrid:
        Place(DataStringGrid.Handle(), c.left, c.top, c.width, c.height, dpi);
        break;
      default:
        // Buttons are found by their id; labels have none, which is why they are placed from their
        // own handles below.
        if (c.kind == TComponentKind::kButton)
          PlaceFitting(GetDlgItem(Panel2, IdOf(c.component)), c, button_extra, dpi);
        break;
    }
  }
  for (auto [label, c] : {std::pair{Label1, TComponent::kLabel1},
                          {Label2, TComponent::kLabel2},
                          {Label3, TComponent::kLabel3},
                          {UseAddrCheckBox, TComponent::kUseAddrCheckBox}}) {
    // Only the check box adds the box's width; labels need just their text.
    PlaceFitting(label, LayoutOf(c), label == UseAddrCheckBox ? check_extra : 0, dpi);
  }
  // Column 1 fills what column 0 leaves of the grid's new width.
  DataStringGridResize();
  InvalidateRect(Form1Handle, nullptr, TRUE);
}

void TForm1::CreateMenus() {
  MenuBar = CreateMenu();
  if (!MenuBar) return;
  // A file's path is read, not a shortcut: its '&' stays one.
  const auto text = [](const std::string& s) {
    std::wstring out;
    for (wchar_t c : platform::win32::Wide(s)) {
      if (c == L'&') out += L'&';
      out += c;
    }
    return out;
  };
  for (const TMenu& menu : behaviour_->Menus()) {
    HMENU drop = CreatePopupMenu();
    // A drop-down that fails to be created is skipped with its items, so no ids are taken for
    // them.
    if (!drop) continue;
    for (const TMenuItem& item : menu.items) {
      // Ids run on across all menus, so OnCommand maps id - kFirstMenuId straight to
      // menu_commands_; the third item ever added gets 1002.
      const UINT id = static_cast<UINT>(kFirstMenuId + menu_commands_.size());
      menu_commands_.push_back(item.command);
      // Items with no command stay visible but greyed.
      AppendMenuW(drop, MF_STRING | (item.command == TMenuCommand::kNone ? MF_GRAYED : 0), id,
                  text(item.text).c_str());
    }
    AppendMenuW(MenuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(drop), text(menu.title).c_str());
  }
  // The window owns it from here on, and grows by its height.
  SetMenu(Form1Handle, MenuBar);
  // The menu bar takes height from the client area, so the outer size is computed again, now with
  // MenuBar set.
  Layout(dpi_);
}

void TForm1::Show() {
  // The window is centred only on the first show; later shows keep it where the user moved it.
  if (!shown_) {
    shown_ = true;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rect{};
    GetWindowRect(Form1Handle, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // An 800 × 600 window in a 1920 × 1040 work area at 0, 0 goes to 560, 220.
    SetWindowPos(Form1Handle, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(Form1Handle, SW_SHOW);
  UpdateWindow(Form1Handle);
}

bool TForm1::PreTranslateMessage(MSG& msg) {
  if (!Form1Handle) return false;
  // Open tool windows get each message first, and a message they dispatch goes no further.
  if (monitor_ && monitor_->PreTranslateMessage(msg)) return true;
  if (inventory_ && inventory_->PreTranslateMessage(msg)) return true;
  // Only key-downs for the form or its children reach the preview.
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
      (msg.hwnd == Form1Handle || IsChild(Form1Handle, msg.hwnd))) {
    WORD key = LOWORD(msg.wParam);
    // FormKeyDown takes the key by reference and the value is written back, so it may change the
    // key the control receives.
    FormKeyDown(key);
    msg.wParam = key;  // passed on to the focused control
  }
  // IsDialogMessage handles Tab, the arrow keys, Space and Enter for the form's controls, and
  // returns whether it dispatched the message.
  return IsDialogMessageW(Form1Handle, &msg) != FALSE;
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = Form1Handle;
  switch (msg) {
    case WM_ACTIVATE:
      // HIWORD is the minimized flag, so activating a minimized window does not move the focus.
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) {
        FormActivate();
        return 0;
      }
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SETCURSOR:
      // While SetBusy's count is above zero, every cursor request over the window gets the wait
      // cursor.
      if (wait_cursor_ > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // Layout goes first: it recreates the fonts and resizes without moving. The suggested
      // rectangle then sets both position and size, so its size wins.
      Layout(HIWORD(wparam));
      MoveToSuggested(hwnd, lparam);
      return 0;
    }
    case WM_QUERYENDSESSION:
      // A log-off or shut-down is never blocked.
      return TRUE;
    case WM_ENDSESSION:
      // The process may end as soon as this returns: end the run here.
      if (wparam) EndSession();
      return 0;
    case WM_DESTROY:
      // destroyed_ limits FormDestroy to one run even if WM_DESTROY arrives twice.
      if (!destroyed_) {
        destroyed_ = true;
        FormDestroy();
      }
      // Destroying the main window ends the thread's message loop.
      PostQuitMessage(0);
      return 0;
    case kDatabaseMessage:
      // This runs on the window's thread, whatever thread posted the message.
      behaviour_->DatabaseChanged();
      return 0;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message: posts from other threads stop, the handle's user data is
      // cleared, and later calls see a null Form1Handle.
      post_target_.store(nullptr);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      Form1Handle = nullptr;
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void TForm1::OnCommand(int id, int code) {
  // Menu ids are checked first; an id below kFirstMenuId or past the last command falls through to
  // the controls.
  if (id >= kFirstMenuId && static_cast<size_t>(id - kFirstMenuId) < menu_commands_.size()) {
    behaviour_->MenuClick(menu_commands_[id - kFirstMenuId]);
    return;
  }
  // Enter arrives as IDOK. Only a focused push button of this form turns it into that button's
  // click; otherwise Enter does nothing.
  if (id == IDOK) {
    // Enter on a push button that is not the default one: that button.
    HWND focus = GetFocus();
    if (!IsPushButton(focus) || !IsChild(Form1Handle, focus)) return;
    id = GetDlgCtrlID(focus);
    code = BN_CLICKED;
  }
  // Leaving a spin edit's text runs Normalize on it, and nothing else is done for the focus loss.
  if (code == EN_KILLFOCUS) {
    if (id == IdOf(TComponent::kPortSpinEdit)) PortSpinEdit.Normalize();
    if (id == IdOf(TComponent::kAddrSpinEdit)) AddrSpinEdit.Normalize();
    return;
  }
  // Changes made before created_ is set come from the setup (the behaviour's FormCreate included),
  // not from the user, and are ignored.
  if (code == EN_CHANGE && id == IdOf(TComponent::kPortSpinEdit) && created_) {
    behaviour_->PortSpinEditChange();
    return;
  }
  if (code != BN_CLICKED) return;
  TMainWindow& b = *behaviour_;
  // This inverts IdOf; ids of other controls land in default and do nothing.
  switch (static_cast<TComponent>(id - kFirstId)) {
    case TComponent::kStartButton:
      b.StartButtonClick();
      break;
    case TComponent::kDispButton:
      b.DispButtonClick();
      break;
    case TComponent::kTempButton:
      b.TempButtonClick();
      break;
    case TComponent::kVerButton:
      b.VerButtonClick();
      break;
    case TComponent::kSNButton:
      b.SNButtonClick();
      break;
    case TComponent::kAddrButton:
      b.AddrButtonClick();
      break;
    default:
      break;
  }
}

void TForm1::EndSession() {
  // DestroyWindow runs FormDestroy through WM_DESTROY before the hook, so the behaviour's clean-up
  // is done when the hook runs.
  DestroyWindow(Form1Handle);
  if (on_end_session) on_end_session();
}

void TForm1::FormCreate() {
  // Column 0 is set at the current dpi before the behaviour's FormCreate fills the grid.
  DataStringGrid.SetColWidth(0, Scale(kGridColumn0Width, dpi_));
  DataStringGridResize();
  behaviour_->FormCreate();
  created_ = true;
}

void TForm1::FormDestroy() {
  inventory_.reset();  // its scan stops and its ports close, as the monitor's below
  monitor_.reset();
  // The behaviour's clean-up runs last, after both tool windows are gone.
  behaviour_->FormDestroy();
}

void TForm1::FormActivate() {
  SetFocus(StartButton);
}

void TForm1::FormKeyDown(WORD& key) {
  // F5 and F6 open the tool windows and stop here; the key still goes on to the focused control
  // and IsDialogMessage.
  if (key == VK_F5) {
    behaviour_->OpenMonitor();
    return;
  }
  if (key == VK_F6) {
    behaviour_->OpenInventory();
    return;
  }
  // Virtual-key codes name the physical key whatever the layout: with the
  // Russian one these are the keys of "Ь" and "Т".
  if (key == 'M') AddrSpinEdit.SetValue(AddrSpinEdit.Value() + 1);
  if (key == 'N') AddrSpinEdit.SetValue(AddrSpinEdit.Value() - 1);
}

void TForm1::DataStringGridResize() {
  // Column 1 takes the rest of the client width: 300 pixels with 120 for column 0 leaves 180.
  DataStringGrid.SetColWidth(1, DataStringGrid.ClientWidth() - DataStringGrid.ColWidth(0));
}

TMonitor* TForm1::Monitor() const {
  // A monitor that exists but was closed counts as absent; OpenMonitor then replaces it.
  return monitor_ && monitor_->IsOpen() ? monitor_.get() : nullptr;
}

TInventoryDialog* TForm1::Inventory() const {
  return inventory_ && inventory_->IsOpen() ? inventory_.get() : nullptr;
}

void TForm1::SetCell(TRow row, const std::string& text) {
  DataStringGrid.SetCell(1, row, text);
}

void TForm1::MarkRow(TRow row, bool marked, const std::string& tip) {
  DataStringGrid.MarkRow(row, marked);
  if (!AddrHint) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = DataStringGrid.Handle();
  tool.uId = kRowTipId;
  // The row's band of the grid; nowhere while no row is marked.
  if (marked) {
    GetClientRect(DataStringGrid.Handle(), &tool.rect);
    // Row 3 with rows 24 pixels high gives the band 72 to 96, across the grid's full client width.
    tool.rect.top = row * DataStringGrid.RowHeight();
    tool.rect.bottom = tool.rect.top + DataStringGrid.RowHeight();
  }
  // When the row is unmarked the rect stays zero, so the tool has no area and never shows.
  SendMessageW(AddrHint, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  SetTip(DataStringGrid.Handle(), kRowTipId, tip, row_tip_);
}

void TForm1::SetStatus(const std::string& text) {
  // The full text also becomes the status line's tip.
  SetWindowTextW(StatusLine, WideLines(text).c_str());
  SetTip(Form1Handle, reinterpret_cast<UINT_PTR>(StatusLine), text, status_tip_);
}

void TForm1::SetTip(HWND owner, UINT_PTR id, const std::string& tip, std::wstring& text) {
  if (!AddrHint) return;
  // The text is kept in the caller's member, so the buffer given to the tooltip lives until the
  // next SetTip for that tool.
  text = WideLines(tip);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = owner;
  tool.uId = id;
  tool.lpszText = text.data();
  SendMessageW(AddrHint, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::RepaintGrid() {
  DataStringGrid.Repaint();
}

void TForm1::DataStringGridContextPopup(LPARAM where) {
  // The unique_ptr with DestroyMenu frees the popup on every way out.
  const std::unique_ptr<std::remove_pointer_t<HMENU>, decltype(&DestroyMenu)> menu(
      CreatePopupMenu(), DestroyMenu);
  if (!menu) return;
  // Each item's id is its place plus one: 0 is no choice.
  const std::vector<TMenuItem> items = behaviour_->GridMenu();
  for (size_t i = 0; i < items.size(); ++i)
    AppendMenuW(menu.get(), MF_STRING, static_cast<UINT>(i + 1),
                platform::win32::Wide(items[i].text).c_str());
  // Casting through short keeps coordinates left of or above the primary monitor negative.
  POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (at.x == -1 && at.y == -1) {
    // Shift+F10 or the menu key: at the grid's corner.
    RECT grid{};
    GetWindowRect(DataStringGrid.Handle(), &grid);
    at = {grid.left, grid.top};
  }
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and 0 when the menu is
  // dismissed; track_menu, when set, replaces the real menu.
  const UINT chosen =
      track_menu ? track_menu(menu.get())
                 : static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                    at.x, at.y, 0, Form1Handle, nullptr));
  // An id outside 1 to the item count, 0 included, chooses nothing.
  if (chosen >= 1 && chosen <= items.size()) behaviour_->MenuClick(items[chosen - 1].command);
}

std::string TForm1::AskSavePath(const std::string& title, const std::string& path) {
  // The hook gets only the path, not the title.
  if (save_dialog) return save_dialog(path);
  // Each kind of file a text and its pattern, NUL after each; c_str ends the list.
  const std::wstring filter =
      platform::win32::Wide(Tr("Книга Excel (*.xlsx)")) + std::wstring(L"\0*.xlsx\0", 8);
  return AskSaveFile(Form1Handle, title, path, filter.c_str(), L"xlsx");
}

void TForm1::ShowError(const std::string& text) {
  message_box(Form1Handle, platform::win32::Wide(text).c_str(),
              platform::win32::Wide(Tr("Ошибка")).c_str(), MB_ICONERROR | MB_OK);
}

void TForm1::ShowWarning(const std::string& text) {
  message_box(Form1Handle, platform::win32::Wide(text).c_str(),
              platform::win32::Wide(Tr("Предупреждение")).c_str(), MB_ICONWARNING | MB_OK);
}

void TForm1::SetBusy(bool busy) {
  // The window keeps showing the wait cursor when the pointer moves over it meanwhile.
  wait_cursor_ += busy ? 1 : -1;
  // The cursor is set now as well, because WM_SETCURSOR comes only when the mouse moves.
  SetCursor(LoadCursorW(nullptr, wait_cursor_ > 0 ? IDC_WAIT : IDC_ARROW));
}

void TForm1::OpenMonitor(std::unique_ptr<TModbus> link) {
  // While a monitor is open it is kept, and link is dropped.
  if (Monitor()) return;
  // The closed monitor is destroyed before the new one is made, so its port is released first.
  monitor_.reset();
  monitor_ = std::make_unique<TMonitor>(std::move(link), Form1Handle);
}

void TForm1::OpenInventory() {
  if (Inventory()) return;
  inventory_.reset();
  inventory_ = std::make_unique<TInventoryDialog>(*behaviour_, Form1Handle);
}

void TForm1::SetCaption(const std::string& caption) {
  SetWindowTextW(Form1Handle, platform::win32::Wide(caption).c_str());
}

void TForm1::SetPortHint(const std::string& hint) {
  for (HWND part : {PortSpinEdit.Edit(), PortSpinEdit.UpDown()})
    SetTip(Form1Handle, reinterpret_cast<UINT_PTR>(part), hint, port_hint_);
}

int TForm1::Port() const {
  return PortSpinEdit.Value();
}

void TForm1::SetPort(int port) {
  PortSpinEdit.SetValue(port);
}

int TForm1::Address() const {
  return AddrSpinEdit.Value();
}

void TForm1::SetAddress(int address) {
  AddrSpinEdit.SetValue(address);
}

bool TForm1::UseAddress() const {
  return SendMessageW(UseAddrCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetUseAddress(bool use) {
  SendMessageW(UseAddrCheckBox, BM_SETCHECK, use ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::PostDatabaseChanged() {
  // Callable from any thread: the atomic load gives null after WM_NCDESTROY, and then nothing is
  // posted.
  if (HWND hwnd = post_target_.load()) PostMessageW(hwnd, kDatabaseMessage, 0, 0);
}
