#pragma once
// The main window's behaviour, once for every toolkit: start and end (the
// settings file read once, the link, the start-up warnings, the port hint),
// the six sensor operations with the error box and its advice paragraph,
// "Пуск" with its journal record and AutoIncrement, opening the monitor, the
// status line after every operation, the menus of the journal and the log, and
// saving the journal as a workbook; with [Journal] Database= the records also
// go to the shared database, and the caption says when some wait unsent.
// It runs on the window's thread over a TFormView; every failure of an
// operation ends in the view's error box, none is raised to the toolkit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/port/link_settings.h"
#include "app/text/tr.h"
#include "app/window/form_view.h"
#include "device/port_map.h"
#include "log/failure.h"

class TJournalDatabase;
class TModbus;

struct TFormOptions {
  // Every port leads to the built-in simulated sensor: the caption, the port
  // hint, the log and the journal say so.
  bool demo = false;
  // When set, the device every port name opens.
  std::string all_ports;
};

// The grid's context menu: the journal as a workbook, and that dialog's title;
// with a database, the plant's journal from it too (looked up where shown).
inline constexpr const char* kSaveJournalItem = N_("Сохранить журнал наладки…");
inline constexpr const char* kSaveJournalTitle = N_("Сохранить журнал наладки");
inline constexpr const char* kSavePlantJournalItem = N_("Сохранить журнал завода…");
inline constexpr const char* kSavePlantJournalTitle = N_("Сохранить журнал завода");
inline constexpr const char* kPlantJournalXlsxName = "krt-n56-plant-journal.xlsx";

// The port as a demo "Пуск" enters it in the journal.
inline constexpr const char* kDemoJournalPort = "демо";

// The menu bar above the form: what each item does.
enum class TMenuCommand {
  kNone,  // a line to read (a file's full path), shown greyed
  kSaveJournal,
  kSavePlantJournal,  // only with [Journal] Database=
  kOpenJournalFolder,
  kOpenLogFolder,
  kInventory,  // "Сервис" → "Инвентаризация…", like the key F6
};
struct TMenuItem {
  std::string text;
  TMenuCommand command = TMenuCommand::kNone;
};
struct TMenu {
  std::string title;
  std::vector<TMenuItem> items;
};

class TMainWindow {
 public:
  TMainWindow(TFormView& view, TFormOptions options = {});
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Once the toolkit's controls exist: the full stop as decimal separator,
  // the log at llDebug, the settings into the controls (LoadIni), the link,
  // the caption and the port hint.
  void FormCreate();
  // Saves the settings (SaveIni), ends the link and the log's part of the run.
  // Once; the destructor runs it if the toolkit did not.
  void FormDestroy();
  // Once the window shows: a warning box for a log no folder takes and for a
  // settings file that could not be read.
  void ShowStartWarnings();

  // The port's number changed: its hint and a log line follow it.
  void PortSpinEditChange();

  void StartButtonClick();
  void DispButtonClick();
  void TempButtonClick();
  void VerButtonClick();
  void SNButtonClick();
  void AddrButtonClick();
  // A double click on the displacement or temperature row opens the monitor.
  void DataStringGridDblClick(int row);
  // "Монитор" on the chosen port, at the address a value button would use.
  void OpenMonitor();
  // "Инвентаризация" (inventory_window.h), modal like the monitor.
  void OpenInventory();
  // The lines the inventory offers: those list-ports shows with the mapped
  // network lines; in demo mode the chosen port alone.
  std::vector<std::string> InventoryLines() const;
  // A link for one of the inventory's lines, made as every link of the
  // window; from any thread while the inventory is open.
  std::unique_ptr<TModbus> NewInventoryLink() const;
  // A sensor the inventory found: its port and address into the form, the
  // address used. False for a line with no COM name (nothing changes).
  bool PickSensor(const std::string& line, uint8_t address);
  // The grid's menu item kSaveJournalItem: the journal as a workbook where
  // the user says; a failure in the error box.
  void SaveJournalClick();
  // kSavePlantJournalItem: every bench's journal from the database, the same
  // way; the window waits for the server (its limits: a few seconds to
  // connect, each statement within kDbStatementLimitMs).
  void SavePlantJournalClick();

  // The journal's sender tried the database: the caption says whether
  // records wait unsent, how many and since when.
  void DatabaseChanged();
  // The menus of the journal and the log, with their files' full paths; once
  // FormCreate ran. The toolkit makes its menu bar from them and hands each
  // choice to MenuClick.
  std::vector<TMenu> Menus() const;
  // The grid's context menu, each item's command for MenuClick.
  std::vector<TMenuItem> GridMenu() const;
  void MenuClick(TMenuCommand command);

  bool Demo() const { return options_.demo; }
  bool AutoIncrement() const { return auto_increment_; }

 private:
  void LoadIni();
  void SaveIni();
  void PrepareModbus(TModbus& link) const;
  std::unique_ptr<TModbus> NewLink() const;
  void ReadOne(TRow row);
  // The failure's text, then where it happened and what to do next
  // (FailureAdvice); sent_address as "Пуск" left it.
  void ShowFailure(const Exception& failure, std::optional<uint8_t> sent_address = std::nullopt);
  // Every operation begins by taking back the last one's marks.
  void BeginOperation();
  // The status line after "Пуск" that ended with the journal's result.
  void ShowStartResult(const std::string& result, uint8_t address, bool journalled);
  void OpenFolderOf(const std::string& path);
  // Asks where (title, proposing name), then writes there with write under
  // the wait cursor; saved starts the status line.
  void SaveWorkbook(const char* title, const char* name, const char* saved,
                    const std::function<std::vector<std::string>(const std::string&)>& write);

  TFormView& view_;
  const TFormOptions options_;
  std::unique_ptr<TModbus> Modbus;
  TLinkSetup link_setup_;  // every link of the window is made from it
  bool auto_increment_ = false;
  bool destroyed_ = false;
  std::string settings_problem_;
  bool row_marked_ = false;
  std::string caption_;           // without the database's note
  std::string database_warning_;  // a [Journal] Database= that cannot be used
  std::unique_ptr<TJournalDatabase> journal_db_;
};
