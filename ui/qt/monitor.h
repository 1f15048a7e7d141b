#pragma once
// "Монитор": displacement and temperature read again and again on the main
// window's port and address, plotted against time, with their statistics over
// the visible span. Modal: the port is the monitor's while it is open.
//
// The readings run on a thread of the monitor's own with a link of its own,
// so that a sensor that does not answer (two reply waits per reading) never
// freezes the window; closing the monitor stops the link's wait at once and
// closes the port before the monitor is gone.

#include <QDialog>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/monitor_data.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TModbus;
class TMonitorPlot;

class TMonitor : public QDialog {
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
  QLabel* StatusLabel;

  bool Reading() const { return reader_.joinable(); }
  const TMonitorData& Data() const { return data_; }
  // The readings kept, as CSV; false with the reason shown when it cannot be written.
  bool SaveCsv(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start();
  void Stop();
  void OnSample(TWatchSample sample);
  void OnStopped(int run, const std::string& failure);
  void ShowStats();
  void PauseButtonClick();
  void ClearButtonClick();
  void SaveButtonClick();

  std::unique_ptr<TModbus> link_;
  TMonitorData data_;
  const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::thread reader_;
  int run_ = 0;  // counts the runs of readings: a late word from an earlier run is stale
};
