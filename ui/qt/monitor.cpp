/*
 * Builds the modal monitor dialog in Qt and serves as the view that TMonitorReadings drives. The
 * constructor lays out the interval and span spins, the pause, clear and save buttons, a plot over
 * the readings' data, a two-row statistics grid and two labels. It then wires each control to a
 * readings handler and starts the readings. The readings call back through the TMonitorView
 * methods to read the spins, fill cells and labels, repaint the plot, ask for a save path and wake
 * on the dialog's thread. Stop is called both on close and in the destructor.
 */
#include "ui/qt/monitor.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "device/modbus.h"
#include "ui/qt/monitor_plot.h"

namespace {

// Range and first value are set here, before any valueChanged connection exists, so the starting
// value reaches no handler.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setKeyboardTracking(false);  // a value once typed, not at each digit
  return spin;
}

// Auto-default is off so that Enter pressed in a spin box does not click one of these buttons, as
// a QDialog would otherwise do.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(Tr(text)), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TMonitor::TMonitor(std::unique_ptr<TModbus> link, QWidget* parent)
    : QDialog(parent), readings_(*this, std::move(link)) {
  setObjectName("Monitor");
  setWindowTitle(QString::fromUtf8(Tr(kMonitorCaption)));
  setModal(true);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QString::fromUtf8(Tr(kIntervalLabel)), this));
  IntervalSpinEdit =
      MakeSpin(this, "IntervalSpinEdit", kIntervalLow, kIntervalHigh, kIntervalFirst);
  controls->addWidget(IntervalSpinEdit);
  controls->addWidget(new QLabel(QString::fromUtf8(Tr(kSpanLabel)), this));
  SpanSpinEdit = MakeSpin(this, "SpanSpinEdit", kSpanLow, kSpanHigh, kSpanFirst);
  controls->addWidget(SpanSpinEdit);
  controls->addStretch();
  PauseButton = MakeButton(this, "PauseButton", kPauseCaption);
  ClearButton = MakeButton(this, "ClearButton", kClearCaption);
  SaveButton = MakeButton(this, "SaveButton", kSaveCaption);
  // Wide enough for either caption: the window keeps its width when it changes.
  PauseButton->setText(QString::fromUtf8(Tr(kContinueCaption)));
  PauseButton->setMinimumWidth(PauseButton->sizeHint().width());
  PauseButton->setText(QString::fromUtf8(Tr(kPauseCaption)));
  controls->addWidget(PauseButton);
  controls->addWidget(ClearButton);
  controls->addWidget(SaveButton);

  // The plot holds a reference to the readings' data and draws straight from it at each paint.
  Plot = new TMonitorPlot(readings_.Data(), this);
  // The spin's first value emitted no valueChanged, so the plot is given it here.
  Plot->SetSpan(SpanSpinEdit->value());

  // Two rows (displacement and temperature) by five statistics columns.
  StatsGrid = new QTableWidget(2, 5, this);
  StatsGrid->setObjectName("StatsGrid");
  StatsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StatsGrid->setSelectionMode(QAbstractItemView::NoSelection);
  StatsGrid->setFocusPolicy(Qt::NoFocus);
  StatsGrid->setVerticalHeaderLabels(
      {QString::fromUtf8(Tr(RowCaption(kRowL))), QString::fromUtf8(Tr(RowCaption(kRowT)))});
  QStringList columns;
  for (const char* c : kStatColumns) columns << QString::fromUtf8(Tr(c));
  StatsGrid->setHorizontalHeaderLabels(columns);
  StatsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  StatsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StatsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StatsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Every cell gets an item now, because SetStat calls item(row, column)->setText without a check.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      StatsGrid->setItem(r, c, item);
    }
  // The height fits the header, exactly two rows and the frame on both sides, so no scroll bar is
  // needed and the plot, with stretch 1, takes any extra height.
  StatsGrid->setFixedHeight(StatsGrid->horizontalHeader()->sizeHint().height() +
                            2 * StatsGrid->verticalHeader()->defaultSectionSize() +
                            2 * StatsGrid->frameWidth());

  LinkLabel = new QLabel(this);
  LinkLabel->setObjectName("LinkLabel");

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(Plot, 1);
  layout->addWidget(StatsGrid);
  layout->addWidget(LinkLabel);
  layout->addWidget(StatusLabel);

  // The lambdas hold the readings by reference and use the dialog as context, so they are
  // disconnected when it is destroyed.
  TMonitorReadings& r = readings_;
  connect(PauseButton, &QPushButton::clicked, this, [&r] { r.PauseButtonClick(); });
  connect(ClearButton, &QPushButton::clicked, this, [&r] { r.ClearButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [&r] { r.SaveButtonClick(); });
  // The plot gets the new span before the readings hear of the change.
  connect(SpanSpinEdit, &QSpinBox::valueChanged, this, [this](int seconds) {
    Plot->SetSpan(seconds);
    readings_.SpanChange();
  });
  connect(IntervalSpinEdit, &QSpinBox::valueChanged, this, [&r] { r.IntervalChange(); });
  // Started last, once every widget the view methods touch exists.
  readings_.Start();
}

TMonitor::~TMonitor() {
  readings_.Stop();
}

void TMonitor::closeEvent(QCloseEvent* event) {
  // Stopping here ends the readings when the window closes; the destructor calls Stop again for a
  // dialog destroyed without a close.
  readings_.Stop();
  QDialog::closeEvent(event);
}

int TMonitor::Interval() const {
  return IntervalSpinEdit->value();
}

int TMonitor::Span() const {
  return SpanSpinEdit->value();
}

void TMonitor::SetPauseCaption(const std::string& caption) {
  PauseButton->setText(QString::fromStdString(caption));
}

void TMonitor::SetStat(int row, int column, const std::string& text) {
  StatsGrid->item(row, column)->setText(QString::fromStdString(text));
}

void TMonitor::SetLinkHealth(const std::string& text) {
  LinkLabel->setText(QString::fromStdString(text));
}

void TMonitor::SetStatus(const std::string& text) {
  StatusLabel->setText(QString::fromStdString(text));
}

void TMonitor::RepaintPlot() {
  Plot->update();
}

void TMonitor::Wake() {
  // Queued to this dialog: dropped by Qt once it is gone.
  QMetaObject::invokeMethod(
      this, [this] { readings_.OnWake(); }, Qt::QueuedConnection);
}

std::string TMonitor::AskSavePath(const std::string& proposed) {
  // QFileDialog gives an empty string when cancelled, so the readings receive an empty path then.
  return QFileDialog::getSaveFileName(this, QString::fromUtf8(Tr(kSaveCaption)),
                                      QString::fromStdString(proposed), "CSV (*.csv)")
      .toStdString();
}
