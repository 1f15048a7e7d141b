#pragma once
// "Монитор" in Qt: the controls, the plot and the statistics over the
// monitor's behaviour (app/window/monitor_readings.h). Modal: the port is the
// monitor's while it is open; closing it stops the readings and closes the port.

#include <QDialog>
#include <memory>
#include <string>

#include "app/window/monitor_readings.h"
#include "app/window/monitor_view.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TModbus;
class TMonitorPlot;

class TMonitor : public QDialog, public TMonitorView {
  Q_OBJECT

 public:
  // link: port name and address set, port closed; the readings start at once.
  TMonitor(std::unique_ptr<TModbus> link, QWidget* parent);
  // Stops the readings; the port is closed when it returns.
  ~TMonitor() override;

  QSpinBox* IntervalSpinEdit;
  QSpinBox* SpanSpinEdit;
  QPushButton* PauseButton;
  QPushButton* ClearButton;
  QPushButton* SaveButton;
  TMonitorPlot* Plot;
  QTableWidget* StatsGrid;
  QLabel* LinkLabel;
  QLabel* StatusLabel;

  bool Reading() const { return readings_.Reading(); }
  const TMonitorData& Data() const { return readings_.Data(); }
  bool SaveCsv(const std::string& path) { return readings_.SaveCsv(path); }

  // TMonitorView
  int Interval() const override;
  int Span() const override;
  void SetPauseCaption(const std::string& caption) override;
  void SetStat(int row, int column, const std::string& text) override;
  void SetLinkHealth(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void RepaintPlot() override;
  void Wake() override;
  std::string AskSavePath(const std::string& proposed) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TMonitorReadings readings_;
};
