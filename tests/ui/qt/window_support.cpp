/*
 * Helpers the window tests share. WindowTest deletes the settings file before and after each test
 * and writes or reads it in between, and ShowForm builds the main window and waits until it is
 * active. BoxCloser polls every 10 ms for a visible modal message box, records what it showed and
 * dismisses it. ValueColumn reads column 1 of each grid row, and GridPaints records that column at
 * each paint of the grid's viewport.
 */
#include "window_support.h"

#include <QCursor>
#include <QEvent>
#include <QPushButton>
#include <cstdio>

#include "app/store/settings.h"

void WindowTest::SetUp() {
  std::remove(SettingsPath().c_str());
}

void WindowTest::TearDown() {
  std::remove(SettingsPath().c_str());
}

void WindowTest::WriteIni(const std::string& text) {
  WriteText(SettingsPath(), text);
}

std::string WindowTest::ReadIni() const {
  return FileText(SettingsPath());
}

// The form is not in demo mode, and all_ports is passed through to it; the form is returned even
// if the activation check fails.
std::unique_ptr<TForm1> WindowTest::ShowForm(std::string all_ports) {
  auto form =
      std::make_unique<TForm1>(TFormOptions{.demo = false, .all_ports = std::move(all_ports)});
  form->show();
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  return form;
}

BoxCloser::BoxCloser() {
  timer_.setInterval(10);
  // Each box's title, text, icon, buttons and whether a wait cursor was overriding at that moment
  // are stored. The box is then closed with Ok, or rejected when it has no Ok button.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const QCursor* cursor = QApplication::overrideCursor();
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                     cursor && cursor->shape() == Qt::WaitCursor});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->reject();
  });
  // The timer keeps firing for as long as the BoxCloser lives.
  timer_.start();
}

TColumn ValueColumn(const TForm1& form) {
  TColumn column;
  for (int row = 0; row < TForm1::kRows; ++row)
    column[row] = form.DataStringGrid->item(row, 1)->text().toStdString();
  return column;
}

GridPaints::GridPaints(TForm1& form, std::function<void(const TColumn&)> on_paint)
    : form_(form), on_paint_(std::move(on_paint)) {
  form.DataStringGrid->viewport()->installEventFilter(this);
}

bool GridPaints::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    const TColumn column = ValueColumn(form_);
    // A paint with the same contents as the last one recorded adds nothing, so shown lists each
    // distinct state once in order.
    if (shown.empty() || shown.back() != column) shown.push_back(column);
    if (on_paint_) on_paint_(column);
  }
  // Returning false lets the paint go through to the grid as usual.
  return false;
}
