/*
 * Builds the modal inventory dialog, forwards its button clicks and row double clicks to
 * TInventoryWindow, and implements TInventoryView so that behaviour can fill the lines, rows and
 * status. window_ is built with this dialog as its view before any widget exists. FormShow runs
 * only at the end of the constructor, once every widget is made and connected. Closing by the
 * close button, by Esc, or by destruction each calls FormClose, so FormClose may run more than
 * once for one dialog.
 */
#include "ui/qt/inventory.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/text/tr.h"

namespace {

// Treats the std::string as UTF-8.
QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Both range spins share the inventory address range and differ only in their starting value.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(kInventoryAddressLow, kInventoryAddressHigh);
  spin->setValue(value);
  return spin;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(Tr(text)), parent);
  button->setObjectName(name);
  // Not auto-default, so Enter in a spin edit does not press Start or Save.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TInventoryDialog::TInventoryDialog(TMainWindow& main, QWidget* parent)
    : QDialog(parent), window_(*this, main) {
  setObjectName("Inventory");
  setWindowTitle(QString::fromUtf8(Tr(kInventoryCaption)));
  setModal(true);
  resize(860, 560);

  LinesList = new QTreeWidget(this);
  LinesList->setObjectName("LinesList");
  LinesList->setColumnCount(2);
  // The second column has no header; it holds each line's progress text.
  LinesList->setHeaderLabels({QString::fromUtf8(Tr(kInventoryLinesLabel)), QString()});
  LinesList->setRootIsDecorated(false);
  LinesList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  LinesList->setMaximumHeight(160);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QString::fromUtf8(Tr(kInventoryFromLabel)), this));
  FromSpinEdit = MakeSpin(this, "FromSpinEdit", kInventoryAddressLow);
  controls->addWidget(FromSpinEdit);
  controls->addWidget(new QLabel(QString::fromUtf8(Tr(kInventoryToLabel)), this));
  ToSpinEdit = MakeSpin(this, "ToSpinEdit", kInventoryAddressHigh);
  controls->addWidget(ToSpinEdit);
  controls->addStretch();
  // The button is made with the stop caption and measured in it, then given the start caption. The
  // minimum width keeps it from shrinking when the caption toggles.
  StartButton = MakeButton(this, "StartButton", kInventoryStopCaption);
  // Wide enough for either caption.
  StartButton->setMinimumWidth(StartButton->sizeHint().width());
  StartButton->setText(QString::fromUtf8(Tr(kInventoryStartCaption)));
  SaveButton = MakeButton(this, "SaveButton", kInventorySaveCaption);
  controls->addWidget(StartButton);
  controls->addWidget(SaveButton);

  // The grid starts with no rows; AddRow appends them.
  RowsGrid = new QTableWidget(0, kInventoryFieldCount, this);
  RowsGrid->setObjectName("RowsGrid");
  RowsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RowsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  RowsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList columns;
  for (const char* c : kInventoryColumns) columns << QString::fromUtf8(Tr(c));
  RowsGrid->setHorizontalHeaderLabels(columns);
  RowsGrid->horizontalHeader()->setStretchLastSection(true);
  RowsGrid->verticalHeader()->hide();

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LinesList);
  layout->addLayout(controls);
  // Stretch 1 gives the result grid all the spare height.
  layout->addWidget(RowsGrid, 1);
  layout->addWidget(StatusLabel);

  TInventoryWindow& w = window_;
  connect(StartButton, &QPushButton::clicked, this, [&w] { w.StartButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [&w] { w.SaveButtonClick(); });
  connect(RowsGrid, &QTableWidget::cellDoubleClicked, this,
          [&w](int row, int) { w.RowDblClick(row); });
  // Called last, so the behaviour finds every widget made and connected.
  window_.FormShow();
}

TInventoryDialog::~TInventoryDialog() {
  window_.FormClose();
}

void TInventoryDialog::closeEvent(QCloseEvent* event) {
  window_.FormClose();
  QDialog::closeEvent(event);
}

// Esc and the close button both end in done through reject.
void TInventoryDialog::done(int result) {
  // Esc as well as the close button: no scan goes on behind a hidden window.
  window_.FormClose();
  QDialog::done(result);
}

void TInventoryDialog::SetLines(const std::vector<std::string>& lines) {
  LinesList->clear();
  for (const std::string& line : lines) {
    // Items are appended in order, so an item's index equals its line's index in lines. Each line
    // starts checked.
    auto* item = new QTreeWidgetItem(LinesList, {Text(line), QString()});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
  }
}

bool TInventoryDialog::LineChecked(int index) const {
  const QTreeWidgetItem* item = LinesList->topLevelItem(index);
  // An index with no item, such as one past the end, counts as unchecked.
  return item && item->checkState(0) == Qt::Checked;
}

void TInventoryDialog::SetLineProgress(int index, const std::string& text) {
  // An index with no item is ignored.
  if (QTreeWidgetItem* item = LinesList->topLevelItem(index)) item->setText(1, Text(text));
}

int TInventoryDialog::From() const {
  return FromSpinEdit->value();
}

int TInventoryDialog::To() const {
  return ToSpinEdit->value();
}

void TInventoryDialog::SetStartCaption(const std::string& caption) {
  StartButton->setText(Text(caption));
}

void TInventoryDialog::ClearRows() {
  RowsGrid->setRowCount(0);
}

void TInventoryDialog::AddRow(const std::array<std::string, kInventoryFieldCount>& cells) {
  // Each row is appended at the end, and the columns are resized to their contents after every
  // row.
  const int row = RowsGrid->rowCount();
  RowsGrid->insertRow(row);
  for (int c = 0; c < kInventoryFieldCount; ++c)
    RowsGrid->setItem(row, c, new QTableWidgetItem(Text(cells[static_cast<size_t>(c)])));
  RowsGrid->resizeColumnsToContents();
}

void TInventoryDialog::SetStatus(const std::string& text) {
  StatusLabel->setText(Text(text));
}

void TInventoryDialog::Wake() {
  // Queued to this dialog: dropped by Qt once it is gone.
  QMetaObject::invokeMethod(
      this, [this] { window_.OnWake(); }, Qt::QueuedConnection);
}

// Returns an empty string when the dialog is cancelled.
std::string TInventoryDialog::AskSavePath(const std::string& proposed) {
  return QFileDialog::getSaveFileName(this, QString::fromUtf8(Tr(kInventorySaveCaption)),
                                      Text(proposed), "Excel (*.xlsx)")
      .toStdString();
}
