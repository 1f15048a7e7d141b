#pragma once
// Shared pieces of the window tests: the settings file beside the test binary,
// a shown main window, an error-box closer and a recorder of grid repaints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "ui/qt/form1.h"

// Removes the settings file around each test.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteIni(const std::string& text);
  std::string ReadIni() const;
  // A shown, active main window.
  std::unique_ptr<TForm1> ShowForm(std::string all_ports = {});
};

// What one error box showed.
struct TSeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool wait_cursor;  // the wait cursor was set while it showed
};

// Closes every modal box as a user pressing OK would, remembering what it said.
class BoxCloser {
 public:
  BoxCloser();
  std::vector<TSeenBox> boxes;

 private:
  QTimer timer_;
};

using TColumn = std::array<std::string, TForm1::kRows>;

TColumn ValueColumn(const TForm1& form);

// The value column as the viewport showed it at each paint (repeats collapsed).
class GridPaints : public QObject {
 public:
  // on_paint runs at every paint with the column as painted.
  explicit GridPaints(TForm1& form, std::function<void(const TColumn&)> on_paint = {});
  std::vector<TColumn> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& form_;
  std::function<void(const TColumn&)> on_paint_;
};
