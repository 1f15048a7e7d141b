#include "app/window/main_window.h"

#include <algorithm>

#include "app/ops/commissioning.h"
#include "app/ops/read_row.h"
#include "app/port/failure_advice.h"
#include "app/port/link_settings.h"
#include "app/port/port_list.h"
#include "app/port/port_session.h"
#include "app/store/journal.h"
#include "app/store/journal_xlsx.h"
#include "app/store/settings.h"
#include "app/window/form_layout.h"
#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/decimal_point.h"

namespace {

// What every port leads to in demo mode.
const char kDemoDevice[] = "встроенный имитатор датчика";
const char kDemoSuffix[] = " (демо-режим)";
const char kDemoLogLine[] = "Демо-режим: все порты ведут к встроенному имитатору датчика";

}  // namespace

TMainWindow::TMainWindow(TFormView& view, TFormOptions options)
    : view_(view), options_(std::move(options)) {}

TMainWindow::~TMainWindow() {
  FormDestroy();
}

void TMainWindow::FormCreate() {
  // Numbers with a fraction keep a full stop whatever the locale says; the
  // cell texts do not use the locale at all.
  platform::UseFullStopDecimalPoint();
  StartDebugLog();
  if (options_.demo) Log->Write(kDemoLogLine, llInfo);
  view_.SetCaption(options_.demo ? std::string(kFormCaption) + kDemoCaptionSuffix
                                 : std::string(kFormCaption));
  LoadIni();
  PortSpinEditChange();
}

void TMainWindow::LoadIni() {
  // Read once: the controls, the link and the log's limits all come from it.
  const TIniFile ini(SettingsPath());
  settings_problem_ = SettingsReadProblem(ini);
  if (!settings_problem_.empty()) Log->Write(settings_problem_, llError);
  const TWindowSettings settings = ReadWindowSettings(ini);
  auto_increment_ = settings.auto_increment;
  view_.SetPort(settings.port);
  view_.SetAddress(settings.address);
  view_.SetUseAddress(settings.use_address);
  link_setup_ = ReadLinkSetup(ini, options_.all_ports);
  UseLogLimits(ini);
  Modbus = MakeLink(link_setup_);
}

void TMainWindow::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  SaveIni();
  Modbus.reset();
  Log->Write("", llInfo);
}

void TMainWindow::SaveIni() {
  SaveWindowSettings(SettingsPath(), {view_.Port(), view_.Address(), view_.UseAddress()});
}

void TMainWindow::ShowStartWarnings() {
  if (LogFolderMissing())
    view_.ShowWarning("Лог не ведётся: нет папки, доступной для записи: " + Log->GetFileName());
  if (!settings_problem_.empty()) view_.ShowWarning(settings_problem_);
}

void TMainWindow::PortSpinEditChange() {
  const int port = view_.Port();
  const std::string hint = options_.demo ? PortNameOf(port) + ": " + kDemoDevice + kDemoSuffix
                                         : PortHint(DescribePort(link_setup_.port_map, port));
  view_.SetPortHint(hint);
  std::string line = hint;
  std::replace(line.begin(), line.end(), '\n', ' ');
  Log->Write("Порт " + line, llDebug);
}

void TMainWindow::PrepareModbus(TModbus& link) const {
  link.SetAddress(view_.UseAddress() ? static_cast<uint8_t>(view_.Address()) : 0);
  link.SetPortName(PortNameOf(view_.Port()));
}

std::unique_ptr<TModbus> TMainWindow::NewLink() const {
  auto link = MakeLink(link_setup_);
  PrepareModbus(*link);
  return link;
}

void TMainWindow::BeginOperation() {
  if (!row_marked_) return;
  row_marked_ = false;
  view_.MarkRow(kRowNewAddr, false);
}

void TMainWindow::ShowFailure(const Exception& failure, std::optional<uint8_t> sent_address) {
  const std::string advice =
      FailureAdvice(*Modbus, failure.Kind(), {TAdviceFace::kWindow, false, sent_address},
                    options_.demo ? kDemoDevice : std::string());
  view_.ShowError(failure.Message() + "\n\n" + advice);
}

void TMainWindow::ReadOne(TRow row) {
  BeginOperation();
  PrepareModbus(*Modbus);
  try {
    WithOpenPort(*Modbus, [&] {
      view_.SetCell(row, "");
      view_.RepaintGrid();
      view_.SetCell(row, ReadRowText(*Modbus, row));
    });
  } catch (const Exception& e) {
    ShowFailure(e);
  }
}

void TMainWindow::DispButtonClick() {
  ReadOne(kRowL);
}

void TMainWindow::TempButtonClick() {
  ReadOne(kRowT);
}

void TMainWindow::VerButtonClick() {
  ReadOne(kRowVer);
}

void TMainWindow::SNButtonClick() {
  ReadOne(kRowSN);
}

void TMainWindow::AddrButtonClick() {
  ReadOne(kRowOldAddr);
}

void TMainWindow::StartButtonClick() {
  // Released last on every path, after the error box has been closed.
  const TBusyCursor busy(view_);
  BeginOperation();
  for (int row = 0; row < kRows; ++row) view_.SetCell(static_cast<TRow>(row), "");
  view_.RepaintGrid();
  Modbus->SetPortName(PortNameOf(view_.Port()));
  const int address = view_.Address();
  std::string journal_failure;
  bool configured = false;
  TReadings readings;
  try {
    RunCommissioning(
        *Modbus, static_cast<uint8_t>(address),
        [this](TRow row, const std::string& text) {
          view_.SetCell(row, text);
          // The read-back ends the sequence: it shows when the window is idle again.
          if (row != kRowNewAddr) view_.RepaintGrid();
        },
        JournalPath(), [&](const std::string& text) { journal_failure = text; }, readings, 0,
        options_.demo ? kDemoJournalPort : std::string());
    configured = readings.new_address.has_value();
    if (configured) {
      // Ready for the next sensor of a batch.
      if (auto_increment_) view_.SetAddress(std::min(address + 1, kSpinHigh));
    } else {
      // The sensor did not answer at its new address: the empty row is the
      // result, drawn to the eye until the next operation.
      row_marked_ = true;
      view_.MarkRow(kRowNewAddr, true);
    }
  } catch (const Exception& e) {
    ShowFailure(e, readings.sent_address);
  }
  // After the grid and any error: what the journal missed.
  if (!journal_failure.empty()) view_.ShowWarning(JournalWarning(journal_failure, configured));
}

void TMainWindow::DataStringGridDblClick(int row) {
  if (row == kRowL || row == kRowT) OpenMonitor();
}

void TMainWindow::OpenMonitor() {
  BeginOperation();
  view_.OpenMonitor(NewLink());
}

void TMainWindow::SaveJournalClick() {
  const std::string path = view_.AskSavePath(kSaveJournalTitle, kJournalXlsxName);
  if (path.empty()) return;
  try {
    const TBusyCursor busy(view_);
    WriteJournalXlsx(JournalPath(), path);
  } catch (const Exception& e) {
    view_.ShowError(e.Message());
  }
}
