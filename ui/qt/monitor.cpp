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

#include "app/csv.h"
#include "app/value_text.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "ui/qt/monitor_plot.h"

namespace {

const char* const kStatColumns[] = {"Текущее", "Мин", "Макс", "Среднее", "Размах"};

QSpinBox* MakeSpin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setKeyboardTracking(false);  // a value once typed, not at each digit
  return spin;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TMonitor::TMonitor(std::unique_ptr<TModbus> link, QWidget* parent)
    : QDialog(parent), link_(std::move(link)) {
  setObjectName("Monitor");
  setWindowTitle(QString::fromUtf8("Монитор"));
  setModal(true);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QString::fromUtf8("Интервал, мс"), this));
  IntervalSpinEdit = MakeSpin(this, "IntervalSpinEdit", 20, 10000, 200);
  controls->addWidget(IntervalSpinEdit);
  controls->addWidget(new QLabel(QString::fromUtf8("Окно, с"), this));
  SpanSpinEdit =
      MakeSpin(this, "SpanSpinEdit", 5, static_cast<int>(TMonitorData::kKeepSeconds), 60);
  controls->addWidget(SpanSpinEdit);
  controls->addStretch();
  PauseButton = MakeButton(this, "PauseButton", "Пауза");
  ClearButton = MakeButton(this, "ClearButton", "Очистить");
  SaveButton = MakeButton(this, "SaveButton", "Сохранить CSV");
  controls->addWidget(PauseButton);
  controls->addWidget(ClearButton);
  controls->addWidget(SaveButton);

  Plot = new TMonitorPlot(data_, this);
  Plot->SetSpan(SpanSpinEdit->value());

  StatsGrid = new QTableWidget(2, 5, this);
  StatsGrid->setObjectName("StatsGrid");
  StatsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StatsGrid->setSelectionMode(QAbstractItemView::NoSelection);
  StatsGrid->setFocusPolicy(Qt::NoFocus);
  StatsGrid->setVerticalHeaderLabels(
      {QString::fromUtf8(RowCaption(kRowL)), QString::fromUtf8(RowCaption(kRowT))});
  QStringList columns;
  for (const char* c : kStatColumns) columns << QString::fromUtf8(c);
  StatsGrid->setHorizontalHeaderLabels(columns);
  StatsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  StatsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StatsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StatsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      StatsGrid->setItem(r, c, item);
    }
  StatsGrid->setFixedHeight(StatsGrid->horizontalHeader()->sizeHint().height() +
                            2 * StatsGrid->verticalHeader()->defaultSectionSize() +
                            2 * StatsGrid->frameWidth());

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(Plot, 1);
  layout->addWidget(StatsGrid);
  layout->addWidget(StatusLabel);

  connect(PauseButton, &QPushButton::clicked, this, [this] { PauseButtonClick(); });
  connect(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  connect(SpanSpinEdit, &QSpinBox::valueChanged, this, [this](int seconds) {
    Plot->SetSpan(seconds);
    ShowStats();
  });
  // A new interval takes effect with a new run of readings.
  connect(IntervalSpinEdit, &QSpinBox::valueChanged, this, [this] {
    if (!Reading()) return;
    Stop();
    Start();
  });
  Start();
}

TMonitor::~TMonitor() {
  Stop();
}

void TMonitor::closeEvent(QCloseEvent* event) {
  Stop();
  QDialog::closeEvent(event);
}

void TMonitor::Start() {
  link_->ClearStop();
  StatusLabel->clear();
  PauseButton->setText(QString::fromUtf8("Пауза"));
  // Each run's clock starts at zero; the plot's runs on from the monitor's start.
  const double offset =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
  const TWatchPlan plan{static_cast<uint32_t>(IntervalSpinEdit->value()), 0};
  const int run = ++run_;
  reader_ = std::thread([this, plan, offset, run] {
    std::string failure;
    try {
      RunWatch(*link_, plan, [this, offset](TWatchSample s) {
        s.seconds += offset;
        QMetaObject::invokeMethod(
            this, [this, s] { OnSample(s); }, Qt::QueuedConnection);
      });
    } catch (const Exception& e) {
      // A stop asked for by the window is no failure to show.
      if (!link_->StopRequested()) failure = e.Message();
    }
    if (!failure.empty())
      QMetaObject::invokeMethod(
          this, [this, run, failure] { OnStopped(run, failure); }, Qt::QueuedConnection);
  });
}

void TMonitor::Stop() {
  if (!reader_.joinable()) return;
  link_->RequestStop();  // cuts the wait of the reading under way short
  reader_.join();
  PauseButton->setText(QString::fromUtf8("Продолжить"));
}

void TMonitor::OnSample(TWatchSample sample) {
  if (!sample.ok) {
    StatusLabel->setText(QString::fromStdString(IsoTimeText(sample.time) + "  " + sample.failure));
    return;
  }
  data_.Add(sample);
  Plot->update();
  ShowStats();
}

void TMonitor::OnStopped(int run, const std::string& failure) {
  if (run != run_ || !reader_.joinable()) return;  // stopped and started again since
  // The port could not be opened: the readings stand still until asked again.
  reader_.join();
  PauseButton->setText(QString::fromUtf8("Продолжить"));
  StatusLabel->setText(QString::fromStdString(failure));
}

void TMonitor::ShowStats() {
  const TQuantity quantities[] = {TQuantity::kL, TQuantity::kT};
  for (int r = 0; r < 2; ++r) {
    const auto stats = data_.Stats(quantities[r], Plot->Span());
    const auto text = [r](double v) {
      return QString::fromStdString(r == 0 ? DisplacementText(v) : TemperatureText(v));
    };
    const double values[] = {stats ? stats->current : 0, stats ? stats->min : 0,
                             stats ? stats->max : 0, stats ? stats->mean : 0,
                             stats ? stats->peak_to_peak : 0};
    for (int c = 0; c < 5; ++c) StatsGrid->item(r, c)->setText(stats ? text(values[c]) : "");
  }
}

void TMonitor::PauseButtonClick() {
  if (Reading()) {
    Stop();
  } else {
    Start();
  }
}

void TMonitor::ClearButtonClick() {
  data_.Clear();
  Plot->update();
  ShowStats();
}

bool TMonitor::SaveCsv(const std::string& path) {
  std::string error;
  if (WriteCsv(path, TMonitorData::CsvHeader(), data_.CsvRecords(), error)) return true;
  StatusLabel->setText(QString::fromStdString(error));
  return false;
}

void TMonitor::SaveButtonClick() {
  const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("Сохранить CSV"),
                                                    "krt-n56-monitor.csv", "CSV (*.csv)");
  if (!path.isEmpty()) SaveCsv(path.toStdString());
}
