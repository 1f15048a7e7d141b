#pragma once
// The main window: port and address, the six sensor operations and the grid
// of values. All behaviour comes from the handlers below, named after their
// component and event.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/value_text.h"

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TModbus;
class TMonitor;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // all_ports, when set, is the device every port name opens (the demo sensor).
  explicit TForm1(std::string all_ports = {});
  ~TForm1() override;

  // The grid's rows.
  using enum TRow;
  static constexpr int kRows = ::kRows;

  // Components, each named like its object name.
  QFrame* Panel2;
  QLabel* Label1;
  QSpinBox* PortSpinEdit;
  QLabel* Label2;
  QSpinBox* AddrSpinEdit;
  QCheckBox* UseAddrCheckBox;
  QPushButton* StartButton;
  QLabel* Label3;
  QPushButton* DispButton;
  QPushButton* TempButton;
  QPushButton* VerButton;
  QPushButton* SNButton;
  QPushButton* AddrButton;
  QTableWidget* DataStringGrid;

  // Opens "Монитор" on the chosen port and address (F5, or a double click on
  // the displacement or temperature row); the window waits while it is open.
  TMonitor* OpenMonitor();

 protected:
  // Routes the toolkit's events to the handlers; never consumes one.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();

  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void FormKeyDown(const QKeyEvent& event);
  void DataStringGridResize();
  void DataStringGridDblClick(int row);

  void StartButtonClick();
  void DispButtonClick();
  void TempButtonClick();
  void VerButtonClick();
  void SNButtonClick();
  void AddrButtonClick();

  // The device behind the chosen port, in the port's hint and the log.
  void ShowPortDevice();
  void LoadIni();
  void SaveIni();
  void PrepareModbus();

  // A single-value button: open, empty the cell, read, show; the error box on failure.
  void ReadOne(TRow row);
  void SetCell(int row, const std::string& text);
  void RepaintGrid();
  void ShowError(const std::string& text);

  std::string AllPorts;
  std::unique_ptr<TModbus> Modbus;
  // [Setup] AutoIncrement: the address goes up by one after a "Пуск" that was read back.
  bool AutoIncrement = false;
  QPointer<TMonitor> Monitor;
};

// The main window of the running program.
extern TForm1* Form1;
