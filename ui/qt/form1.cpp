/*
 * Builds the main window from the shared layout table, connects each control's signals to the
 * TMainWindow behaviour, and implements TFormView so that behaviour can read and write the
 * controls. The constructor's order matters: CreateComponents makes the widgets, FormCreate lets
 * the behaviour fill them, and only then does CreateMenus build the menu bar from the behaviour's
 * menus. One application-wide event filter routes three kinds of event: key presses addressed to
 * this window's QWindow, activation of the form, and resizes of the grid's viewport. At most one
 * monitor and one inventory window are open at a time; each is held by a QPointer, deleted on
 * close, and deleted in the destructor before the behaviour's FormDestroy.
 */
#include "ui/qt/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>
#include <algorithm>
#include <array>

#include <QMessageBox>

#include "app/text/tr.h"
#include "app/window/form_fit.h"
#include "app/window/form_layout.h"
#include "device/modbus.h"
#include "ui/qt/address_keys.h"
#include "ui/qt/inventory.h"
#include "ui/qt/monitor.h"
#include "ui/qt/spin_edit.h"

// Set by main once the form exists; the destructor clears it only if it still points at that form.
TForm1* Form1 = nullptr;

namespace {

// The warning colour of a marked row.
const QColor kMarkColour(255, 214, 120);

// Room a push button's frame takes beside its text.
constexpr int kButtonPadding = 16;

// Labels and the check box size themselves to their text, as they did where the
// layout was drawn: the widths given are what the text took in that font. A
// text longer than that (another language's) moves or widens the control as
// FitSpan says, buttons' too.
void FitWidth(QWidget* widget, const TComponentLayout& c, int needed) {
  // Only the left edge and width come from FitSpan; top and height stay as the layout gives them.
  const TSpan span = FitSpan(c.component, needed);
  widget->setGeometry(span.left, c.top, span.width, c.height);
}

// Makes one widget of the component's kind as a child of parent, which owns it as any Qt parent
// does, and names and places it from the layout.
QWidget* MakeComponent(QWidget* parent, TComponent component) {
  const TComponentLayout c = LocalLayout(component);
  const QString text = QString::fromUtf8(c.text);
  const QRect rect(c.left, c.top, c.width, c.height);
  // Precondition: c.kind is one of the kinds handled below, because widget is used without a check
  // after the switch.
  QWidget* widget = nullptr;
  switch (c.kind) {
    case TComponentKind::kLabel:
      widget = new QLabel(text, parent);
      break;
    case TComponentKind::kCheckBox:
      widget = new QCheckBox(text, parent);
      break;
    case TComponentKind::kButton: {
      auto* button = new QPushButton(text, parent);
      // Enter presses the focused button, as Space does.
      button->setAutoDefault(true);
      widget = button;
      break;
    }
    case TComponentKind::kSpinEdit: {
      auto* spin = new TSpinEdit(parent);
      spin->setRange(kSpinLow, kSpinHigh);
      // A new spin edit starts at its lowest value until the behaviour sets it.
      spin->setValue(kSpinLow);
      // A typed value out of range becomes the nearer bound when the edit is left.
      spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
      widget = spin;
      break;
    }
    case TComponentKind::kGrid:
      // One row per TRow, with two columns: the caption and the value.
      widget = new QTableWidget(kRows, 2, parent);
      break;
  }
  widget->setObjectName(c.name);
  // Labels and check boxes measure their whole size hint, box included. Buttons measure only their
  // text plus kButtonPadding. Spin edits and the grid keep the layout's rectangle unchanged.
  if (c.kind == TComponentKind::kLabel || c.kind == TComponentKind::kCheckBox)
    FitWidth(widget, c, widget->sizeHint().width());
  else if (c.kind == TComponentKind::kButton)
    FitWidth(widget, c, widget->fontMetrics().horizontalAdvance(text) + kButtonPadding);
  else
    widget->setGeometry(rect);
  return widget;
}

}  // namespace

// The behaviour is made first, with this form as its view, so the handlers connected in
// CreateComponents can hold a reference to it. Without a primary screen the window is not centred.
TForm1::TForm1(TFormOptions options)
    : behaviour_(std::make_unique<TMainWindow>(*this, std::move(options))) {
  CreateComponents();
  FormCreate();
  CreateMenus();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The filter goes first so no event reaches a half-destroyed form. A dialog already closed has
// deleted itself and left its QPointer null, so deleting it here does nothing.
TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  delete Inventory;  // its scan stops and its ports close, as the monitor's below
  delete Monitor;    // its readings end, and its port closes, before the log's last line
  behaviour_->FormDestroy();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(Tr(kFormCaption)));
  // A title bar with system menu, minimise and close, and no maximise; together with setFixedSize
  // this keeps the size fixed.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // CreateMenus later adds the menu bar's height to this.
  setFixedSize(kFormClientWidth, kWindowClientHeight);
  // The layout was drawn for a narrow 9-point face; a wide one would clip the labels.
  QFont face = font();
  // Qt uses the first family in this list that is installed.
  face.setFamilies({"Segoe UI", "DejaVu Sans Condensed", "Liberation Sans", "Arial"});
  face.setPointSize(9);
  setFont(face);

  // Every layout component is a child of this panel, so moving the panel below the menu bar moves
  // them all together.
  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameShape(QFrame::NoFrame);
  Panel2->setGeometry(0, 0, kFormClientWidth, kWindowClientHeight);

  // Indexed by TComponent value, so each layout entry's component must be distinct and below
  // kFormLayout.size().
  std::array<QWidget*, kFormLayout.size()> made{};
  for (const TComponentLayout& c : kFormLayout)
    made[static_cast<size_t>(c.component)] = MakeComponent(Panel2, c.component);
  // The cast is unchecked: each member's type must match the widget MakeComponent made for that
  // component's kind.
  const auto get = [&]<class T>(TComponent c, T*& member) {
    member = static_cast<T*>(made[static_cast<size_t>(c)]);
  };
  get(TComponent::kLabel1, Label1);
  get(TComponent::kPortSpinEdit, PortSpinEdit);
  get(TComponent::kLabel2, Label2);
  get(TComponent::kAddrSpinEdit, AddrSpinEdit);
  get(TComponent::kUseAddrCheckBox, UseAddrCheckBox);
  get(TComponent::kStartButton, StartButton);
  get(TComponent::kLabel3, Label3);
  get(TComponent::kDispButton, DispButton);
  get(TComponent::kTempButton, TempButton);
  get(TComponent::kVerButton, VerButton);
  get(TComponent::kSNButton, SNButton);
  get(TComponent::kAddrButton, AddrButton);
  get(TComponent::kDataStringGrid, DataStringGrid);

  AddrSpinEdit->setToolTip(QString::fromUtf8(kAddrHint));
  // The status line is not in the stored layout. Plain text makes any markup in a message show
  // literally.
  StatusLine = new QLabel(Panel2);
  StatusLine->setObjectName(kStatusLineName);
  StatusLine->setGeometry(kStatusLeft, kStatusTop, kStatusWidth, kStatusHeight);
  StatusLine->setWordWrap(true);
  StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StatusLine->setTextFormat(Qt::PlainText);
  // Bold is applied after MakeComponent has fitted the button's width to its text in the regular
  // font.
  QFont bold = StartButton->font();
  bold.setBold(true);
  StartButton->setFont(bold);

  DataStringGrid->horizontalHeader()->hide();
  DataStringGrid->verticalHeader()->hide();
  // Lowering the minimum section size lets rows be as short as kGridRowHeight, because Qt clamps
  // the default section size to the minimum.
  DataStringGrid->verticalHeader()->setMinimumSectionSize(1);
  DataStringGrid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  DataStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DataStringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DataStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Cells are only shown. A double click reaches DataStringGridDblClick instead of starting an
  // edit.
  DataStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DataStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the grid for the next control instead of walking its cells.
  DataStringGrid->setTabKeyNavigation(false);
  // FormCreate later replaces column 0's width with kGridColumn0Width, and column 1 follows the
  // viewport on every resize.
  DataStringGrid->setColumnWidth(0, kGridStoredWidths[0]);
  DataStringGrid->setColumnWidth(1, kGridStoredWidths[1]);
  for (int row = 0; row < kRows; ++row) {
    DataStringGrid->setRowHeight(row, kGridRowHeight);
    // Column 0 is fixed: shaded like a header, never selected or edited.
    auto* caption = new QTableWidgetItem(QString::fromUtf8(Tr(RowCaption(static_cast<TRow>(row)))));
    caption->setFlags(Qt::ItemIsEnabled);
    // MarkRow restores this same shade when a row is unmarked.
    caption->setBackground(palette().button());
    DataStringGrid->setItem(row, 0, caption);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    DataStringGrid->setItem(row, 1, value);
  }

  // The tab order is chained pair by pair, so n entries make n-1 links, and a list shorter than
  // two sets none.
  for (size_t i = 1; i < kFormTabOrder.size(); ++i)
    QWidget::setTabOrder(made[static_cast<size_t>(kFormTabOrder[i - 1])],
                         made[static_cast<size_t>(kFormTabOrder[i])]);

  // Each lambda holds b by reference. behaviour_ lives as long as the form, and the connections
  // use this form as their context, so they end with it.
  TMainWindow& b = *behaviour_;
  connect(StartButton, &QPushButton::clicked, this, [&b] { b.StartButtonClick(); });
  connect(DispButton, &QPushButton::clicked, this, [&b] { b.DispButtonClick(); });
  connect(TempButton, &QPushButton::clicked, this, [&b] { b.TempButtonClick(); });
  connect(VerButton, &QPushButton::clicked, this, [&b] { b.VerButtonClick(); });
  connect(SNButton, &QPushButton::clicked, this, [&b] { b.SNButtonClick(); });
  connect(AddrButton, &QPushButton::clicked, this, [&b] { b.AddrButtonClick(); });
  connect(DataStringGrid, &QTableWidget::cellDoubleClicked, this,
          [&b](int row, int) { b.DataStringGridDblClick(row); });
  // The grid's context menu.
  for (const TMenuItem& item : b.GridMenu()) {
    auto* action = new QAction(QString::fromStdString(item.text), DataStringGrid);
    DataStringGrid->addAction(action);
    // The command is copied into the lambda, so each action keeps its own.
    const TMenuCommand command = item.command;
    connect(action, &QAction::triggered, this, [&b, command] { b.MenuClick(command); });
  }
  // A right click on the grid shows the actions added above as its menu.
  DataStringGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

  // Key preview: every key press reaches the window's QWindow once, before the
  // focused control; watching it there sees each press exactly once.
  create();
  // The application filter sees every object's events. eventFilter reacts to key presses only when
  // they are addressed to this form's QWindow, which create() has just made, so windowHandle() is
  // not null.
  qApp->installEventFilter(this);
  // The viewport's Resize events drive DataStringGridResize.
  DataStringGrid->viewport()->installEventFilter(this);
}

void TForm1::CreateMenus() {
  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName("MenuBar");
  // A file's path is read, not a shortcut: its '&' stays one.
  const auto text = [](const std::string& s) {
    // Doubling makes '&' show literally instead of marking a shortcut: "A&B" becomes "A&&B" and is
    // shown as "A&B".
    return QString::fromStdString(s).replace('&', QStringLiteral("&&"));
  };
  for (const TMenu& menu : behaviour_->Menus()) {
    QMenu* drop = MenuBar->addMenu(text(menu.title));
    for (const TMenuItem& item : menu.items) {
      QAction* action = drop->addAction(text(item.text));
      const TMenuCommand command = item.command;
      // An item without a command is shown disabled and gets no connection.
      if (command == TMenuCommand::kNone)
        action->setEnabled(false);
      else
        connect(action, &QAction::triggered, this,
                [this, command] { behaviour_->MenuClick(command); });
    }
  }
  // With a menu bar 22 pixels high, the panel moves to y 22 and the form becomes 22 +
  // kWindowClientHeight high.
  const int top = MenuBar->sizeHint().height();
  MenuBar->setGeometry(0, 0, kFormClientWidth, top);
  Panel2->move(0, top);
  setFixedSize(kFormClientWidth, top + kWindowClientHeight);
}

// Always returns false, so every event still reaches its target.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Each key press reaches the QWindow before the focused widget, so matching only the window
      // handle runs FormKeyDown once per press.
      if (watched == windowHandle()) FormKeyDown(*static_cast<QKeyEvent*>(event));
      break;
    case QEvent::WindowActivate:
      if (watched == this) FormActivate();
      break;
    case QEvent::Resize:
      if (watched == DataStringGrid->viewport()) DataStringGridResize();
      break;
    default:
      break;
  }
  return false;
}

// The port's valueChanged is connected only after the behaviour's FormCreate, so any port the
// behaviour sets during startup does not call PortSpinEditChange.
void TForm1::FormCreate() {
  // Qt follows the user's locale as the C library does; neither may change
  // how numbers with a fraction look.
  QLocale::setDefault(QLocale::c());
  DataStringGrid->setColumnWidth(0, kGridColumn0Width);
  behaviour_->FormCreate();
  connect(PortSpinEdit, &QSpinBox::valueChanged, this,
          [this] { behaviour_->PortSpinEditChange(); });
}

void TForm1::FormActivate() {
  // Runs on every activation, including a return from a dialog, so focus always goes back to
  // Start.
  StartButton->setFocus(Qt::ActiveWindowFocusReason);
}

// F5 and F6 are checked before the address keys. Each address key steps the address by one, and
// setValue clamps to the spin's range, so pressing up at the maximum leaves the value unchanged.
void TForm1::FormKeyDown(const QKeyEvent& event) {
  if (event.key() == Qt::Key_F5) {
    OpenMonitor();
    return;
  }
  if (event.key() == Qt::Key_F6) {
    behaviour_->OpenInventory();
    return;
  }
  const TKeyPress press{event.key(), event.nativeScanCode(), event.nativeVirtualKey()};
  switch (ClassifyAddressKey(press, QGuiApplication::platformName().toStdString())) {
    case TAddressKey::kUp:
      AddrSpinEdit->setValue(AddrSpinEdit->value() + 1);
      break;
    case TAddressKey::kDown:
      AddrSpinEdit->setValue(AddrSpinEdit->value() - 1);
      break;
    case TAddressKey::kNone:
      break;
  }
}

void TForm1::DataStringGridResize() {
  // Column 1 fills what column 0 leaves of the viewport: a 300-pixel viewport with a 120-pixel
  // column 0 gives 180.
  DataStringGrid->setColumnWidth(
      1, DataStringGrid->viewport()->width() - DataStringGrid->columnWidth(0));
}

// The behaviour decides whether a monitor opens; the result is null when no monitor window is open
// afterwards.
TMonitor* TForm1::OpenMonitor() {
  behaviour_->OpenMonitor();
  return Monitor;
}

int TForm1::Port() const {
  return PortSpinEdit->value();
}

int TForm1::Address() const {
  return AddrSpinEdit->value();
}

void TForm1::SetPort(int port) {
  PortSpinEdit->setValue(port);
}

void TForm1::SetAddress(int address) {
  AddrSpinEdit->setValue(address);
}

bool TForm1::UseAddress() const {
  return UseAddrCheckBox->isChecked();
}

void TForm1::SetUseAddress(bool use) {
  UseAddrCheckBox->setChecked(use);
}

void TForm1::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void TForm1::SetPortHint(const std::string& hint) {
  PortSpinEdit->setToolTip(QString::fromStdString(hint));
}

void TForm1::SetCell(TRow row, const std::string& text) {
  // Every row has an item in column 1, made in CreateComponents.
  DataStringGrid->item(row, 1)->setText(QString::fromStdString(text));
}

// Unmarking restores the caption's button shade and gives the value cell the default brush. The
// tooltip goes on both cells, and an empty tip clears it.
void TForm1::MarkRow(TRow row, bool marked, const std::string& tip) {
  DataStringGrid->item(row, 0)->setBackground(marked ? QBrush(kMarkColour) : palette().button());
  DataStringGrid->item(row, 1)->setBackground(marked ? QBrush(kMarkColour) : QBrush());
  for (int column : {0, 1})
    DataStringGrid->item(row, column)->setToolTip(QString::fromStdString(tip));
}

void TForm1::SetStatus(const std::string& text) {
  StatusLine->setText(QString::fromStdString(text));
  // The tooltip shows the full text when the label clips it.
  StatusLine->setToolTip(QString::fromStdString(text));
}

void TForm1::RepaintGrid() {
  // repaint draws at once, unlike update, so the grid shows new values even before control returns
  // to the event loop.
  DataStringGrid->viewport()->repaint();
}

// Qt stacks override cursors, so each SetBusy(true) needs a matching SetBusy(false).
void TForm1::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// Returns an empty string when the dialog is cancelled.
std::string TForm1::AskSavePath(const std::string& title, const std::string& path) {
  return QFileDialog::getSaveFileName(this, QString::fromStdString(title),
                                      QString::fromStdString(path),
                                      QString::fromUtf8(Tr("Книга Excel (*.xlsx)")))
      .toStdString();
}

// exec blocks until OK is pressed. Plain text shows the message literally.
void TForm1::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Tr("Ошибка")),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TForm1::ShowWarning(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(Tr("Предупреждение")),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TForm1::OpenMonitor(std::unique_ptr<TModbus> link) {
  // If a monitor is already open, link is destroyed when this returns.
  if (Monitor) return;
  Monitor = new TMonitor(std::move(link), this);
  // On close the monitor deletes itself, and the QPointer becomes null, so the next call opens a
  // new one.
  Monitor->setAttribute(Qt::WA_DeleteOnClose);
  Monitor->show();
}

void TForm1::OpenInventory() {
  if (Inventory) return;
  Inventory = new TInventoryDialog(*behaviour_, this);
  Inventory->setAttribute(Qt::WA_DeleteOnClose);
  Inventory->show();
}

void TForm1::PostDatabaseChanged() {
  // Dropped by Qt when the window is gone before it runs.
  QMetaObject::invokeMethod(
      this, [this] { behaviour_->DatabaseChanged(); }, Qt::QueuedConnection);
}
