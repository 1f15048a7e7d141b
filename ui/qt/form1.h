#pragma once
// The main window in Qt: the components of the shared layout and the view the
// window's behaviour (app/window/main_window.h) runs over. Events reach the
// behaviour through the handlers below, named after their component and event.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/text/value_text.h"
#include "app/window/form_view.h"
#include "app/window/main_window.h"

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TInventoryDialog;
class TMonitor;

class TForm1 : public QWidget, public TFormView {
  Q_OBJECT

 public:
  explicit TForm1(TFormOptions options = {});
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
  // Beside the stored layout: the menus of the journal and the log above the
  // panel, and the status line under the form, in the panel.
  QMenuBar* MenuBar = nullptr;
  QLabel* StatusLine = nullptr;

  TMainWindow& Behaviour() { return *behaviour_; }
  // Opens "Монитор" on the chosen port and address (F5, or a double click on
  // the displacement or temperature row); the window waits while it is open.
  TMonitor* OpenMonitor();

  // TFormView
  int Port() const override;
  int Address() const override;
  void SetPort(int port) override;
  void SetAddress(int address) override;
  bool UseAddress() const override;
  void SetUseAddress(bool use) override;
  void SetCaption(const std::string& caption) override;
  void SetPortHint(const std::string& hint) override;
  void SetCell(TRow row, const std::string& text) override;
  void MarkRow(TRow row, bool marked, const std::string& tip) override;
  void SetStatus(const std::string& text) override;
  void RepaintGrid() override;
  void SetBusy(bool busy) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void OpenMonitor(std::unique_ptr<TModbus> link) override;
  void OpenInventory() override;
  void PostDatabaseChanged() override;
  std::string AskSavePath(const std::string& title, const std::string& path) override;

 protected:
  // Routes the toolkit's events to the handlers; never consumes one.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  // The menu bar from the behaviour's menus, once FormCreate gave their paths.
  void CreateMenus();

  void FormCreate();
  void FormActivate();
  void FormKeyDown(const QKeyEvent& event);
  void DataStringGridResize();

  std::unique_ptr<TMainWindow> behaviour_;
  QPointer<TMonitor> Monitor;
  QPointer<TInventoryDialog> Inventory;
};

// The main window of the running program.
extern TForm1* Form1;
