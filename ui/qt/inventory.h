#pragma once
// "Инвентаризация" in Qt: the lines with their check boxes and progress, the
// address range, start/stop, the result grid and the status line over the
// inventory's behaviour (app/window/inventory_window.h). Modal; closing it
// stops a scan under way first.

#include <QDialog>
#include <string>
#include <vector>

#include "app/window/inventory_view.h"
#include "app/window/inventory_window.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class TMainWindow;

class TInventoryDialog : public QDialog, public TInventoryView {
  Q_OBJECT

 public:
  TInventoryDialog(TMainWindow& main, QWidget* parent);
  // Stops a scan under way and waits for its threads.
  ~TInventoryDialog() override;

  QTreeWidget* LinesList;  // column 0 the line with its check box, column 1 its progress
  QSpinBox* FromSpinEdit;
  QSpinBox* ToSpinEdit;
  QPushButton* StartButton;
  QPushButton* SaveButton;
  QTableWidget* RowsGrid;
  QLabel* StatusLabel;

  bool Running() const { return window_.Running(); }

  // TInventoryView
  void SetLines(const std::vector<std::string>& lines) override;
  bool LineChecked(int index) const override;
  void SetLineProgress(int index, const std::string& text) override;
  int From() const override;
  int To() const override;
  void SetStartCaption(const std::string& caption) override;
  void ClearRows() override;
  void AddRow(const std::array<std::string, kInventoryFieldCount>& cells) override;
  void SetStatus(const std::string& text) override;
  void Wake() override;
  std::string AskSavePath(const std::string& proposed) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  TInventoryWindow window_;
};
