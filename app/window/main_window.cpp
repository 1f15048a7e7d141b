/*
 * Drives the main window's behaviour over a toolkit's TFormView. FormCreate fixes the decimal
 * point, starts the log and sets the caption, then LoadIni reads the settings file once into the
 * controls, the link setup, the shared Modbus link and the journal database. FormDestroy runs
 * once, from the toolkit or the destructor: it saves the settings and releases the database before
 * the link. Every user operation first calls BeginOperation, which clears the warning mark
 * ShowStartResult leaves on the new-address row. Reads and "Пуск" use the shared Modbus, and their
 * failures become an error box plus a status line with advice. The monitor and the inventory get
 * links of their own, made from link_setup_.
 */
#include "app/window/main_window.h"

#include <algorithm>

#include "app/db/journal_database.h"
#include "app/db/plant_xlsx.h"
#include "app/ops/commissioning.h"
#include "app/ops/read_row.h"
#include "app/port/failure_advice.h"
#include "app/port/link_settings.h"
#include "app/port/port_list.h"
#include "app/port/port_session.h"
#include "app/store/journal.h"
#include "app/store/journal_xlsx.h"
#include "app/store/settings.h"
#include "app/text/tr.h"
#include "app/window/form_layout.h"
#include "app/window/inventory_view.h"
#include "app/window/save_folder.h"
#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/decimal_point.h"
#include "platform/desktop.h"
#include "platform/event.h"
#include "platform/os_error.h"

namespace {

// What every port leads to in demo mode.
// In Russian in the log and the advice; the port's hint looks them up.
const char kDemoDevice[] = N_("встроенный имитатор датчика");
const char kDemoSuffix[] = N_(" (демо-режим)");
const char kDemoLogLine[] = "Демо-режим: все порты ведут к встроенному имитатору датчика";

// The status line after "Пуск" whose record went into the journal, or not.
const char kJournalled[] = N_("записано в журнал наладки");
const char kNotJournalled[] = N_("журнал наладки не записан");

// The button that reads each row, for the status line.
TComponent ButtonOf(TRow row) {
  // Every row not listed, the address rows among them, falls to default, so its status line names
  // the address button.
  switch (row) {
    case kRowL:
      return TComponent::kDispButton;
    case kRowT:
      return TComponent::kTempButton;
    case kRowVer:
      return TComponent::kVerButton;
    case kRowSN:
      return TComponent::kSNButton;
    default:
      return TComponent::kAddrButton;
  }
}

// "text. then" on one line, without doubling the full stop.
std::string Sentences(const std::string& text, const std::string& then) {
  if (text.empty()) return then;
  // "Нет ответа." with "Проверьте кабель" gives "Нет ответа. Проверьте кабель"; a text without a
  // final stop gets ". " instead; an empty text gives then alone.
  return text + (text.back() == '.' ? " " : ". ") + then;
}

// The folder of a file's path, with its separator.
std::string FolderOf(const std::string& path) {
  // Either separator ends the folder: "C:\\logs\\a.txt" gives "C:\\logs\\". A bare file name gives
  // an empty string.
  const size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

TMainWindow::TMainWindow(TFormView& view, TFormOptions options)
    : view_(view), options_(std::move(options)) {}

TMainWindow::~TMainWindow() {
  FormDestroy();
}

// The order matters. The log starts before its first write, and caption_ is set before LoadIni,
// whose DatabaseChanged builds on it. PortSpinEditChange comes last, so the hint uses the port
// read from the settings and link_setup_'s port map.
void TMainWindow::FormCreate() {
  // Numbers with a fraction keep a full stop whatever the locale says; the
  // cell texts do not use the locale at all.
  platform::UseFullStopDecimalPoint();
  StartDebugLog();
  if (options_.demo) Log->Write(kDemoLogLine, llInfo);
  caption_ = options_.demo ? std::string(Tr(kFormCaption)) + Tr(kDemoCaptionSuffix)
                           : std::string(Tr(kFormCaption));
  view_.SetCaption(caption_);
  LoadIni();
  PortSpinEditChange();
}

void TMainWindow::LoadIni() {
  // Read once: the controls, the link and the log's limits all come from it.
  const TIniFile ini(SettingsPath());
  // The first problem text goes to the log now. The second call, with true, gives the text kept
  // for ShowStartWarnings.
  if (const std::string problem = SettingsReadProblem(ini); !problem.empty())
    Log->Write(problem, llError);
  settings_problem_ = SettingsReadProblem(ini, true);
  const TWindowSettings settings = ReadWindowSettings(ini);
  auto_increment_ = settings.auto_increment;
  SetLastSaveFolder(settings.save_dir);
  view_.SetPort(settings.port);
  view_.SetAddress(settings.address);
  view_.SetUseAddress(settings.use_address);
  link_setup_ = ReadLinkSetup(ini, options_.all_ports);
  UseLogLimits(ini);
  // The shared link for reads and "Пуск" is built after link_setup_, which it is made from.
  Modbus = MakeLink(link_setup_);
  journal_db_ = StartJournalDatabase(ini, JournalFolder(), options_.demo, database_warning_,
                                     [this] { view_.PostDatabaseChanged(); });
  // Called once here to show the database's note at start; later calls arrive through
  // PostDatabaseChanged, posted from the database's thread.
  DatabaseChanged();
}

void TMainWindow::DatabaseChanged() {
  // Without a database, or with an empty note, the caption is the plain caption_; otherwise " — "
  // and the note follow it.
  const std::string note = journal_db_ ? journal_db_->WaitingNote() : std::string();
  view_.SetCaption(note.empty() ? caption_ : caption_ + " — " + note);
}

void TMainWindow::FormDestroy() {
  // destroyed_ keeps a destructor that follows an explicit FormDestroy from saving and releasing
  // twice.
  if (destroyed_) return;
  destroyed_ = true;
  SaveIni();
  // Its thread posts to the view: gone while the view is still there.
  journal_db_.reset();
  Modbus.reset();
  Log->Write("", llInfo);
}

void TMainWindow::SaveIni() {
  SaveWindowSettings(SettingsPath(),
                     {view_.Port(), view_.Address(), view_.UseAddress(), false, LastSaveFolder()});
}

void TMainWindow::ShowStartWarnings() {
  // Each warning is a modal box, shown in turn: the log folder first, then the settings problem,
  // then the database warning.
  if (LogFolderMissing())
    view_.ShowWarning(
        TrFormat("Лог не ведётся: нет папки, доступной для записи: {}", Log->GetFileName()));
  if (!settings_problem_.empty()) view_.ShowWarning(settings_problem_);
  if (!database_warning_.empty()) view_.ShowWarning(database_warning_);
}

void TMainWindow::PortSpinEditChange() {
  const int port = view_.Port();
  const TPortLine described = DescribePort(link_setup_.port_map, port);
  // The log's line stays Russian; the hint speaks the window's language.
  view_.SetPortHint(options_.demo ? PortNameOf(port) + ": " + Tr(kDemoDevice) + Tr(kDemoSuffix)
                                  : PortHint(described));
  std::string line = options_.demo ? PortNameOf(port) + ": " + kDemoDevice + kDemoSuffix
                                   : PortHint(described, false);
  // Newlines become spaces, so the two-line hint logs as one line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  Log->Write("Порт " + line, llDebug);
}

void TMainWindow::PrepareModbus(TModbus& link) const {
  // With the check box off the link is given address 0. The spin edit keeps the address within
  // 1..255, so the cast fits uint8_t.
  link.SetAddress(view_.UseAddress() ? static_cast<uint8_t>(view_.Address()) : 0);
  link.SetPortName(PortNameOf(view_.Port()));
}

std::unique_ptr<TModbus> TMainWindow::NewLink() const {
  // A fresh link, set from the controls as they are at this call; the shared Modbus is untouched.
  auto link = MakeLink(link_setup_);
  PrepareModbus(*link);
  return link;
}

void TMainWindow::BeginOperation() {
  // Only the first operation after a mark calls MarkRow; later ones return at once.
  if (!row_marked_) return;
  row_marked_ = false;
  view_.MarkRow(kRowNewAddr, false, {});
}

void TMainWindow::ShowFailure(const Exception& failure, std::optional<uint8_t> sent_address) {
  // In demo mode the advice names the built-in simulator as the device behind the port.
  const std::string advice = FailureAdvice(FactsOf(failure, *Modbus), failure.Kind(),
                                           {TAdviceFace::kWindow, false, sent_address},
                                           options_.demo ? kDemoDevice : std::string());
  view_.ShowError(failure.Text() + "\n\n" + advice);
  view_.SetStatus(Sentences(failure.Text(), advice));
}

void TMainWindow::ReadOne(TRow row) {
  BeginOperation();
  PrepareModbus(*Modbus);
  try {
    WithOpenPort(*Modbus, [&] {
      // The cell is blanked and the grid repainted before the read, so an old value does not show
      // during the wait. After a failure the cell stays blank.
      view_.SetCell(row, "");
      view_.RepaintGrid();
      const std::string text = ReadRowText(*Modbus, row);
      view_.SetCell(row, text);
      // The status leads with the button's translated caption, e.g. "Температура", then the text
      // and the link's own port name and address.
      view_.SetStatus(TrFormat("{}: {} (порт {}, адрес {})", Tr(LayoutOf(ButtonOf(row)).text), text,
                               Modbus->GetPortName(), Modbus->GetAddress()));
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
  // Only the port name goes onto the link here. The address is passed to RunCommissioning itself
  // rather than set through PrepareModbus.
  Modbus->SetPortName(PortNameOf(view_.Port()));
  const int address = view_.Address();
  std::string journal_failure;
  bool configured = false;
  TReadings readings;
  try {
    // readings and journal_failure are filled by reference, so the catch below can still pass
    // readings.sent_address to ShowFailure.
    const std::string result = RunCommissioning(
        *Modbus, static_cast<uint8_t>(address),
        [this](TRow row, const std::string& text) {
          view_.SetCell(row, text);
          // The read-back ends the sequence: it shows when the window is idle again.
          if (row != kRowNewAddr) view_.RepaintGrid();
        },
        JournalPath(), [&](const std::string& text) { journal_failure = text; }, readings, 0,
        options_.demo ? kDemoJournalPort : std::string());
    configured = result == kJournalOk;
    // Ready for the next sensor of a batch.
    if (configured && auto_increment_) view_.SetAddress(std::min(address + 1, kSpinHigh));
    ShowStartResult(result, static_cast<uint8_t>(address), journal_failure.empty());
    if (readings.AddressMismatch()) view_.ShowWarning(AddressMismatchText(readings));
  } catch (const Exception& e) {
    ShowFailure(e, readings.sent_address);
  }
  // After the grid and any error: what the journal missed.
  if (!journal_failure.empty()) view_.ShowWarning(JournalWarning(journal_failure, configured));
}

void TMainWindow::ShowStartResult(const std::string& result, uint8_t address, bool journalled) {
  const std::string journal = Tr(journalled ? kJournalled : kNotJournalled);
  // Any result but kJournalOk marks the row.
  if (result == kJournalOk) {
    view_.SetStatus(TrFormat("Датчик настроен: адрес {}; {}", address, journal));
    return;
  }
  std::string status;
  if (result == kJournalNoAnswer) {
    // A sensor silent at its new address gets the advice for a read timeout, given that address.
    const std::string advice = FailureAdvice(Modbus->Facts(), FailureKind::kReadTimeout,
                                             {TAdviceFace::kWindow, false, address},
                                             options_.demo ? kDemoDevice : std::string());
    status = TrFormat("Датчик не ответил по новому адресу {}: {}", address, advice);
  } else {
    status = TrFormat("Пуск: {}; {}", JournalResultText(result), journal);
  }
  // Not what was asked for: the row of the address read back is the result,
  // drawn to the eye until the next operation, the status as its tip.
  row_marked_ = true;
  view_.MarkRow(kRowNewAddr, true, status);
  view_.SetStatus(status);
}

void TMainWindow::DataStringGridDblClick(int row) {
  // Only the displacement and temperature rows open the monitor.
  if (row == kRowL || row == kRowT) OpenMonitor();
}

void TMainWindow::OpenMonitor() {
  BeginOperation();
  // The monitor gets its own link from NewLink, not the shared Modbus.
  view_.OpenMonitor(NewLink());
}

void TMainWindow::OpenInventory() {
  BeginOperation();
  view_.OpenInventory();
}

std::vector<std::string> TMainWindow::InventoryLines() const {
  // In demo mode the only line offered is the current port's name.
  if (options_.demo) return {PortNameOf(view_.Port())};
  return ::InventoryLines(link_setup_.port_map);
}

std::unique_ptr<TModbus> TMainWindow::NewInventoryLink() const {
  // Unlike NewLink, this sets no port name or address from the controls.
  return MakeLink(link_setup_);
}

bool TMainWindow::PickSensor(const std::string& line, uint8_t address) {
  const int port = ComNumber(line);
  // A line ComNumber gives no positive number for changes nothing and returns false.
  if (port <= 0) return false;
  view_.SetPort(port);
  view_.SetAddress(address);
  view_.SetUseAddress(true);
  // Called directly, so the hint and the log follow the port just set.
  PortSpinEditChange();
  view_.SetStatus(TrFormat("Из инвентаризации: порт {}, адрес {}", line, address));
  return true;
}

void TMainWindow::SaveWorkbook(
    const char* title, const char* name, const char* saved,
    const std::function<std::vector<std::string>(const std::string&)>& write) {
  BeginOperation();
  const std::string path = view_.AskSavePath(Tr(title), ProposedSavePath(name));
  // Cancelling writes nothing and leaves the remembered folder as it was.
  if (path.empty()) return;
  RememberSaveFolder(path);
  try {
    std::vector<std::string> notes;
    {
      // The wait cursor covers only the write, so it is off before any box opens.
      const TBusyCursor busy(view_);
      notes = write(path);
    }
    std::string text = Tr(saved) + path;
    view_.SetStatus(text);
    // The status shows the saved path alone; the notes, one per line, go only into the warning
    // box, which opens just when there are some.
    for (const std::string& note : notes) text += "\n" + note;
    if (!notes.empty()) view_.ShowWarning(text);
  } catch (const Exception& e) {
    view_.ShowError(e.Text());
    view_.SetStatus(e.Text());
  }
}

void TMainWindow::SaveJournalClick() {
  SaveWorkbook(kSaveJournalTitle, kJournalXlsxName, N_("Журнал наладки сохранён: "),
               [](const std::string& path) { return WriteJournalXlsx(JournalPath(), path); });
}

void TMainWindow::SavePlantJournalClick() {
  // Without a database the command does nothing; the menus offer it only when a database exists.
  if (!journal_db_) return;
  SaveWorkbook(kSavePlantJournalTitle, kPlantJournalXlsxName, N_("Журнал завода сохранён: "),
               [this](const std::string& path) {
                 // Nothing sets it: the window waits within the database's limits.
                 const platform::Event stop(platform::Event::Mode::kManualReset);
                 return WritePlantJournalXlsx(journal_db_->Conninfo(), {}, path, stop.Handle());
               });
}

std::vector<TMenu> TMainWindow::Menus() const {
  // The first item is the journal's path, given as text alone.
  TMenu journal{Tr("Журнал наладки"), {{JournalPath()}}};
  // The journal's own words stay Russian: its file does not change with the language.
  if (options_.demo)
    journal.items.push_back(
        {TrFormat("Записи демо-режима помечены \"{}\" в столбце \"Порт\"", kDemoJournalPort)});
  journal.items.push_back({Tr("Сохранить как книгу Excel…"), TMenuCommand::kSaveJournal});
  if (journal_db_)
    journal.items.push_back(
        {Tr("Сохранить журнал завода как книгу Excel…"), TMenuCommand::kSavePlantJournal});
  journal.items.push_back({Tr("Открыть папку журнала"), TMenuCommand::kOpenJournalFolder});
  TMenu log{Tr("Лог"),
            {{Log->GetFileName()}, {Tr("Открыть папку лога"), TMenuCommand::kOpenLogFolder}}};
  TMenu service{Tr(kInventoryMenu), {{Tr(kInventoryMenuItem), TMenuCommand::kInventory}}};
  // The menus come in this order: journal, log, service.
  return {journal, log, service};
}

std::vector<TMenuItem> TMainWindow::GridMenu() const {
  std::vector<TMenuItem> items = {{Tr(kSaveJournalItem), TMenuCommand::kSaveJournal}};
  if (journal_db_) items.push_back({Tr(kSavePlantJournalItem), TMenuCommand::kSavePlantJournal});
  return items;
}

void TMainWindow::MenuClick(TMenuCommand command) {
  switch (command) {
    case TMenuCommand::kSaveJournal:
      SaveJournalClick();
      break;
    case TMenuCommand::kSavePlantJournal:
      SavePlantJournalClick();
      break;
    case TMenuCommand::kOpenJournalFolder:
      OpenFolderOf(JournalPath());
      break;
    case TMenuCommand::kOpenLogFolder:
      OpenFolderOf(Log->GetFileName());
      break;
    case TMenuCommand::kInventory:
      OpenInventory();
      break;
    // kNone does nothing.
    case TMenuCommand::kNone:
      break;
  }
}

void TMainWindow::OpenFolderOf(const std::string& path) {
  BeginOperation();
  const std::string folder = FolderOf(path);
  if (platform::OpenFolder(folder)) {
    view_.SetStatus(TrFormat("Открыта папка {}", folder));
    return;
  }
  // The error is read right after OpenFolder fails, before any other call. The log gets the
  // Russian text, while the box and the status get the translated one.
  const std::string error = platform::ErrorText(platform::LastError());
  Log->Write("Папка не открылась: " + folder + ": " + error, llError);
  const std::string text = TrFormat("Папка не открылась: {}: {}", folder, error);
  view_.ShowError(text);
  view_.SetStatus(text);
}
