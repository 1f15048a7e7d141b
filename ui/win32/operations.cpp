// The six sensor operations of the main window. Each runs its whole exchange
// on the window's thread; only forced repaints of the grid show progress.

#include "app/commissioning.h"
#include "app/journal.h"
#include "app/port_session.h"
#include "app/readings.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/form1.h"

// The application-wide wait cursor while it lives; the window keeps showing
// it when the pointer moves over it meanwhile.
class TWaitCursor {
 public:
  explicit TWaitCursor(TForm1& form) : form_(form) {
    ++form_.wait_cursor_;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
  ~TWaitCursor() {
    --form_.wait_cursor_;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  TForm1& form_;
};

void TForm1::PrepareModbus() {
  const bool use_address = SendMessageW(UseAddrCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
  Modbus->SetAddress(use_address ? static_cast<uint8_t>(AddrSpinEdit.Value()) : 0);
  Modbus->SetPortName(PortNameOf(PortSpinEdit.Value()));
}

void TForm1::SetCell(int row, const std::string& text) {
  DataStringGrid.SetCell(1, row, text);
}

void TForm1::RepaintGrid() {
  DataStringGrid.Repaint();
}

void TForm1::ShowError(const std::string& text) {
  message_box(Form1Handle, platform::win32::Wide(text).c_str(), L"Ошибка", MB_ICONERROR | MB_OK);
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
  // Released last on every path, after the error box has been closed.
  const TWaitCursor wait(*this);
  for (int row = 0; row < kRows; ++row) SetCell(row, "");
  RepaintGrid();
  Modbus->SetPortName(PortNameOf(PortSpinEdit.Value()));
  std::string journal_failure;
  bool configured = false;
  try {
    configured = RunCommissioning(
                     *Modbus, static_cast<uint8_t>(AddrSpinEdit.Value()),
                     [this](TRow row, const std::string& text) {
                       SetCell(row, text);
                       // The read-back ends the sequence: it shows when the window is idle again.
                       if (row != kRowNewAddr) RepaintGrid();
                     },
                     JournalPath(), [&](const std::string& text) { journal_failure = text; })
                     .new_address.has_value();
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
  // After the grid and any error: what the journal missed.
  if (!journal_failure.empty())
    message_box(Form1Handle,
                platform::win32::Wide(JournalWarning(journal_failure, configured)).c_str(),
                L"Предупреждение", MB_ICONWARNING | MB_OK);
}
