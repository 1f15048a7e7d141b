// The six sensor operations of the main window. Each runs its whole exchange
// on the window's thread; only forced repaints of the grid show progress.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>

#include "device/modbus.h"
#include "log/failure.h"
#include "ui/cell_text.h"
#include "ui/form1.h"

namespace {

// Up to ten reads of the new address after the restart; each failed read is caught and the next
// one tried.
constexpr int kReadBackAttempts = 10;

// Runs body, then cleanup on every path, also when body raises.
template <typename Body, typename Cleanup>
void RunThen(Body body, Cleanup cleanup) {
  // Cleanup runs exactly once: in the catch before rethrowing, or after body returns normally.
  try {
    body();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

}  // namespace

void TForm1::PrepareModbus() {
  // Address 0 when the check box is clear, otherwise the spin box value narrowed to uint8_t.
  Modbus->SetAddress(UseAddrCheckBox->isChecked() ? static_cast<uint8_t>(AddrSpinEdit->value())
                                                  : 0);
  Modbus->SetPortName(PortNameOf(PortSpinEdit->value()));
}

void TForm1::SetCell(int row, const std::string& text) {
  DataStringGrid->item(row, 1)->setText(QString::fromStdString(text));
}

void TForm1::RepaintGrid() {
  // repaint() paints at once; the exchange blocks this thread's event loop, so a queued update
  // would show only at the end.
  DataStringGrid->viewport()->repaint();
}

void TForm1::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Ошибка"), QString::fromStdString(text),
                  QMessageBox::Ok, this);
  // Plain text, so the failure message is shown as it stands and never read as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

template <typename Read>
void TForm1::ReadOne(int row, Read read) {
  PrepareModbus();
  try {
    Modbus->Open();
    // Example: when Open fails on a missing port, the cell keeps its old text. When the read
    // fails, the cell was already emptied and painted. Close runs either way before ShowError.
    RunThen(
        [&] {
          SetCell(row, "");
          RepaintGrid();
          SetCell(row, read());
        },
        [&] { Modbus->Close(); });
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

void TForm1::DispButtonClick() {
  ReadOne(kRowL, [this] {
    double l = 0;
    Modbus->ReadL(l);
    return DisplacementText(l);
  });
}

void TForm1::TempButtonClick() {
  ReadOne(kRowT, [this] {
    double t = 0;
    Modbus->ReadT(t);
    return TemperatureText(t);
  });
}

void TForm1::VerButtonClick() {
  ReadOne(kRowVer, [this] {
    uint16_t version = 0;
    Modbus->ReadVer(version);
    return VersionText(version);
  });
}

void TForm1::SNButtonClick() {
  ReadOne(kRowSN, [this] {
    int32_t serial = 0;
    Modbus->ReadSN(serial);
    return SerialNumberText(serial);
  });
}

void TForm1::AddrButtonClick() {
  ReadOne(kRowOldAddr, [this] {
    uint8_t address = 0;
    Modbus->ReadAddr(address);
    return AddressText(address);
  });
}

void TForm1::StartButtonClick() {
  // Stays set through the whole sequence and any error box, and is restored by the outer cleanup
  // even when something other than Exception escapes.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Every row is cleared, the new-address row included, before anything is read.
  for (int row = 0; row < kRows; ++row) SetCell(row, "");
  RepaintGrid();
  RunThen(
      [&] {
        // The sensor answers address 0 whatever its own address is.
        Modbus->SetAddress(0);
        Modbus->SetPortName(PortNameOf(PortSpinEdit->value()));
        try {
          Modbus->Open();
          // The inner cleanup closes the port before the catch below shows the error box.
          RunThen([&] { RunSequence(); }, [&] { Modbus->Close(); });
        } catch (const Exception& e) {
          ShowError(e.Message());
        }
      },
      [] { QApplication::restoreOverrideCursor(); });
}

void TForm1::RunSequence() {
  double l = 0;
  Modbus->ReadL(l);
  SetCell(kRowL, DisplacementText(l));
  RepaintGrid();

  double t = 0;
  Modbus->ReadT(t);
  SetCell(kRowT, TemperatureText(t));
  RepaintGrid();

  uint16_t version = 0;
  Modbus->ReadVer(version);
  SetCell(kRowVer, VersionText(version));
  RepaintGrid();

  int32_t serial = 0;
  Modbus->ReadSN(serial);
  SetCell(kRowSN, SerialNumberText(serial));
  RepaintGrid();

  uint8_t old_address = 0;
  Modbus->ReadAddr(old_address);
  SetCell(kRowOldAddr, AddressText(old_address));
  RepaintGrid();

  const auto new_address = static_cast<uint8_t>(AddrSpinEdit->value());
  Modbus->WriteAddr(new_address);
  Modbus->SaveSettings();
  // A restarting sensor need not answer; the read-back below tells whether it came back.
  try {
    Modbus->Reboot();
  } catch (const Exception&) {
  }

  Modbus->SetAddress(new_address);
  for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
    try {
      uint8_t address = 0;
      Modbus->ReadAddr(address);
      SetCell(kRowNewAddr, AddressText(address));
      // Stops at the first answer; when all ten tries fail, the new-address row stays empty and no
      // error is shown.
      break;
    } catch (const Exception&) {
      // Logged by the link; the sensor may still be restarting.
    }
  }
}
