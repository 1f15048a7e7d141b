// The six sensor operations of the main window. Each runs its whole exchange
// on the window's thread; only forced repaints of the grid show progress.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>

#include "app/commissioning.h"
#include "app/journal.h"
#include "app/port_advice.h"
#include "app/port_session.h"
#include "app/readings.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "ui/qt/form1.h"

void TForm1::PrepareModbus() {
  Modbus->SetAddress(UseAddrCheckBox->isChecked() ? static_cast<uint8_t>(AddrSpinEdit->value())
                                                  : 0);
  Modbus->SetPortName(PortNameOf(PortSpinEdit->value()));
}

void TForm1::SetCell(int row, const std::string& text) {
  DataStringGrid->item(row, 1)->setText(QString::fromStdString(text));
}

void TForm1::RepaintGrid() {
  DataStringGrid->viewport()->repaint();
}

void TForm1::ShowError(const std::string& text) {
  // The failure's own text first; for a port that could not be opened, what to do next.
  const std::string advice = PortAdvice(*Modbus);
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Ошибка"),
                  QString::fromStdString(advice.empty() ? text : text + "\n\n" + advice),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TForm1::ReadOne(TRow row) {
  PrepareModbus();
  try {
    WithOpenPort(*Modbus, [&] {
      SetCell(row, "");
      RepaintGrid();
      SetCell(row, ReadRowText(*Modbus, row));
    });
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

void TForm1::DispButtonClick() {
  ReadOne(kRowL);
}

void TForm1::TempButtonClick() {
  ReadOne(kRowT);
}

void TForm1::VerButtonClick() {
  ReadOne(kRowVer);
}

void TForm1::SNButtonClick() {
  ReadOne(kRowSN);
}

void TForm1::AddrButtonClick() {
  ReadOne(kRowOldAddr);
}

void TForm1::StartButtonClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The last act on every path, after the error box has been closed.
  const auto restore_cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  for (int row = 0; row < kRows; ++row) SetCell(row, "");
  RepaintGrid();
  Modbus->SetPortName(PortNameOf(PortSpinEdit->value()));
  std::string journal_failure;
  bool configured = false;
  try {
    const TReadings readings = RunCommissioning(
        *Modbus, static_cast<uint8_t>(AddrSpinEdit->value()),
        [this](TRow row, const std::string& text) {
          SetCell(row, text);
          // The read-back ends the sequence: the window shows it when it is idle again.
          if (row != kRowNewAddr) RepaintGrid();
        },
        JournalPath(), [&](const std::string& text) { journal_failure = text; });
    configured = readings.new_address.has_value();
    // Ready for the next sensor of a batch.
    if (AutoIncrement && configured) AddrSpinEdit->setValue(AddrSpinEdit->value() + 1);
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
  // After the grid and any error: what the journal missed.
  if (!journal_failure.empty()) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8("Предупреждение"),
                    QString::fromStdString(JournalWarning(journal_failure, configured)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}
