#include "ui/qt/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>
#include <algorithm>

#include "app/port_list.h"
#include "app/settings.h"
#include "app/startup.h"
#include "device/modbus.h"
#include "log/log.h"
#include "platform/decimal_point.h"
#include "ui/qt/address_keys.h"
#include "ui/qt/monitor.h"
#include "ui/qt/spin_edit.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int kColumn0Width = 100;

// Labels and the check box size themselves to their text, as they did where the
// layout was drawn: the widths given are what the text took in that font.
void FitWidth(QWidget* widget, QRect rect) {
  rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
  widget->setGeometry(rect);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect rect) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  FitWidth(label, rect);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect rect) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  button->setGeometry(rect);
  button->setAutoDefault(false);
  return button;
}

QSpinBox* MakeSpinEdit(QWidget* parent, const char* name, QRect rect) {
  auto* spin = new TSpinEdit(parent);
  spin->setObjectName(name);
  spin->setGeometry(rect);
  spin->setRange(1, 255);
  spin->setValue(1);
  // A typed value out of range becomes the nearer bound when the edit is left.
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return spin;
}

}  // namespace

TForm1::TForm1(std::string all_ports) : AllPorts(std::move(all_ports)) {
  CreateComponents();
  FormCreate();
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  delete Monitor;  // its readings end, and its port closes, before the log's last line
  FormDestroy();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("Настройка датчика перемещения KRT-N56"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(419, 371);
  // The layout was drawn for a narrow 9-point face; a wide one would clip the labels.
  QFont face = font();
  face.setFamilies({"Segoe UI", "DejaVu Sans Condensed", "Liberation Sans", "Arial"});
  face.setPointSize(9);
  setFont(face);

  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameShape(QFrame::NoFrame);
  Panel2->setGeometry(0, 0, 419, 371);

  Label1 = MakeLabel(Panel2, "Label1", "Порт", {17, 24, 28, 15});
  PortSpinEdit = MakeSpinEdit(Panel2, "PortSpinEdit", {53, 20, 60, 23});
  Label2 = MakeLabel(Panel2, "Label2", "Адрес", {156, 24, 33, 15});
  AddrSpinEdit = MakeSpinEdit(Panel2, "AddrSpinEdit", {197, 20, 60, 23});
  AddrSpinEdit->setToolTip(QString::fromUtf8("M +\r\nN -"));

  UseAddrCheckBox = new QCheckBox(QString::fromUtf8("Использовать адрес (иначе - 0)"), Panel2);
  UseAddrCheckBox->setObjectName("UseAddrCheckBox");
  FitWidth(UseAddrCheckBox, {17, 60, 190, 19});

  StartButton = MakeButton(Panel2, "StartButton", "Пуск", {16, 108, 384, 25});
  QFont bold = StartButton->font();
  bold.setBold(true);
  StartButton->setFont(bold);

  Label3 = MakeLabel(Panel2, "Label3", "Данные с прибора", {149, 156, 103, 15});
  DispButton = MakeButton(Panel2, "DispButton", "Перемещение", {17, 184, 115, 25});
  TempButton = MakeButton(Panel2, "TempButton", "Температура", {17, 212, 115, 25});
  VerButton = MakeButton(Panel2, "VerButton", "Версия", {17, 240, 115, 25});
  SNButton = MakeButton(Panel2, "SNButton", "Серийный номер", {17, 268, 115, 25});
  AddrButton = MakeButton(Panel2, "AddrButton", "Адрес", {17, 324, 115, 25});

  DataStringGrid = new QTableWidget(kRows, 2, Panel2);
  DataStringGrid->setObjectName("DataStringGrid");
  DataStringGrid->setGeometry(149, 180, 252, 172);
  DataStringGrid->horizontalHeader()->hide();
  DataStringGrid->verticalHeader()->hide();
  DataStringGrid->verticalHeader()->setMinimumSectionSize(1);
  DataStringGrid->verticalHeader()->setDefaultSectionSize(28);
  DataStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DataStringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DataStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DataStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DataStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the grid for the next control instead of walking its cells.
  DataStringGrid->setTabKeyNavigation(false);
  DataStringGrid->setColumnWidth(0, 109);
  DataStringGrid->setColumnWidth(1, 64);
  for (int row = 0; row < kRows; ++row) {
    DataStringGrid->setRowHeight(row, 28);
    // Column 0 is fixed: shaded like a header, never selected or edited.
    auto* caption = new QTableWidgetItem(QString::fromUtf8(RowCaption(static_cast<TRow>(row))));
    caption->setFlags(Qt::ItemIsEnabled);
    caption->setBackground(palette().button());
    DataStringGrid->setItem(row, 0, caption);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    DataStringGrid->setItem(row, 1, value);
  }

  QWidget::setTabOrder(StartButton, DispButton);
  QWidget::setTabOrder(DispButton, TempButton);
  QWidget::setTabOrder(TempButton, VerButton);
  QWidget::setTabOrder(VerButton, SNButton);
  QWidget::setTabOrder(SNButton, AddrButton);
  QWidget::setTabOrder(AddrButton, DataStringGrid);
  QWidget::setTabOrder(DataStringGrid, PortSpinEdit);
  QWidget::setTabOrder(PortSpinEdit, AddrSpinEdit);
  QWidget::setTabOrder(AddrSpinEdit, UseAddrCheckBox);

  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  connect(DispButton, &QPushButton::clicked, this, [this] { DispButtonClick(); });
  connect(TempButton, &QPushButton::clicked, this, [this] { TempButtonClick(); });
  connect(VerButton, &QPushButton::clicked, this, [this] { VerButtonClick(); });
  connect(SNButton, &QPushButton::clicked, this, [this] { SNButtonClick(); });
  connect(AddrButton, &QPushButton::clicked, this, [this] { AddrButtonClick(); });
  connect(DataStringGrid, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { DataStringGridDblClick(row); });

  // Key preview: every key press reaches the window's QWindow once, before the
  // focused control; watching it there sees each press exactly once.
  create();
  qApp->installEventFilter(this);
  DataStringGrid->viewport()->installEventFilter(this);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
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

void TForm1::FormCreate() {
  // Qt and the C library both follow the user's locale; neither may change
  // how numbers with a fraction look. The cell texts do not use the locale at all.
  platform::UseFullStopDecimalPoint();
  QLocale::setDefault(QLocale::c());
  StartDebugLog();
  DataStringGrid->setColumnWidth(0, kColumn0Width);
  LoadIni();
  Modbus = MakeLink(SettingsPath(), AllPorts);
  ShowPortDevice();
  connect(PortSpinEdit, &QSpinBox::valueChanged, this, [this] { ShowPortDevice(); });
}

void TForm1::ShowPortDevice() {
  const std::string hint = PortHint(DescribePort(Modbus->GetPortMap(), PortSpinEdit->value()));
  PortSpinEdit->setToolTip(QString::fromStdString(hint));
  std::string line = hint;
  std::replace(line.begin(), line.end(), '\n', ' ');
  Log->Write("Порт " + line, llDebug);
}

void TForm1::FormDestroy() {
  SaveIni();
  Modbus.reset();
  Log->Write("", llInfo);
}

void TForm1::FormActivate() {
  StartButton->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::FormKeyDown(const QKeyEvent& event) {
  if (event.key() == Qt::Key_F5) {
    OpenMonitor();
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
  DataStringGrid->setColumnWidth(
      1, DataStringGrid->viewport()->width() - DataStringGrid->columnWidth(0));
}

void TForm1::DataStringGridDblClick(int row) {
  if (row == kRowL || row == kRowT) OpenMonitor();
}

TMonitor* TForm1::OpenMonitor() {
  if (Monitor) return Monitor;
  auto link = MakeLink(SettingsPath(), AllPorts);
  link->SetAddress(UseAddrCheckBox->isChecked() ? static_cast<uint8_t>(AddrSpinEdit->value()) : 0);
  link->SetPortName(PortNameOf(PortSpinEdit->value()));
  Monitor = new TMonitor(std::move(link), this);
  Monitor->setAttribute(Qt::WA_DeleteOnClose);
  Monitor->show();
  return Monitor;
}

void TForm1::LoadIni() {
  const TIniFile ini(SettingsPath());
  if (const std::string problem = SettingsReadProblem(ini); !problem.empty())
    Log->Write(problem, llError);
  const TWindowSettings settings = ReadWindowSettings(ini);
  AutoIncrement = settings.auto_increment;
  PortSpinEdit->setValue(settings.port);
  AddrSpinEdit->setValue(settings.address);
  UseAddrCheckBox->setChecked(settings.use_address);
}

void TForm1::SaveIni() {
  SaveWindowSettings(SettingsPath(),
                     {PortSpinEdit->value(), AddrSpinEdit->value(), UseAddrCheckBox->isChecked()});
}
