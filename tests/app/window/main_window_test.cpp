// The main window's behaviour over a recording view: the operations against
// the simulated sensor in process, "Пуск" with its journal record and
// AutoIncrement, the advice paragraph, the demo mode and the start-up warnings.

#include "app/window/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/db/pg_link.h"
#include "app/port/port_session.h"
#include "app/store/journal.h"
#include "app/store/settings.h"
#include "app/window/form_fit.h"
#include "app/window/form_layout.h"
#include "app/window/inventory_view.h"
#include "app/window/monitor_readings.h"
#include "app/window/save_folder.h"
#include "device/modbus.h"
#include "device/serial_transport.h"
#include "log/log.h"
#include "platform/catalogue.h"
#include "recording_monitor_view.h"
#include "recording_view.h"
#include "sim/sensor_sim.h"
#include "tests/support/file_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSensorPath = "in-process";

// A sensor at address 7 on COM3 (section "Ports"); every other port a real device.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(SettingsPath().c_str());
    fs::remove_all(JournalPath());
    SetLastSaveFolder("");
    sim::SensorConfig config;
    config.address = 7;
    config.version = 0x0A05;
    config.serial_number = -2;
    config.restart_ms = 50;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener([opener = sensor->Opener()](const std::string& path) {
      return path == kSensorPath ? opener(path) : OpenSerialTransport(path);
    });
  }
  void TearDown() override {
    window.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    std::remove(SettingsPath().c_str());
    fs::remove_all(JournalPath());
  }

  void Create(const std::string& setup = "", TFormOptions options = {}) {
    std::ofstream(SettingsPath(), std::ios::binary)
        << "[Ports]\nCOM3=" << kSensorPath << "\nCOM9=/nonexistent/tty\n[Setup]\nComPort=3\n"
        << setup;
    window = std::make_unique<TMainWindow>(view, std::move(options));
    window->FormCreate();
  }

  // The bus addresses of the frames the sensor saw, oldest first.
  std::vector<int> Addresses() const {
    std::vector<int> out;
    for (const auto& frame : sensor->Requests()) out.push_back(frame[0]);
    return out;
  }

  // The journal's records, without its header.
  static std::vector<std::string> JournalRecords() {
    std::vector<std::string> out;
    std::istringstream in(FileText(JournalPath()));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) out.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
    return out;
  }

  RecordingView view;
  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowTest, SettingsReadOnceIntoTheControlsAndSavedAtTheEnd) {
  LogCapture log("main_window_settings");
  Create("Addr=5\nUseAddr=1\nAutoIncrement=1\n");
  EXPECT_EQ(view.port, 3);
  EXPECT_EQ(view.address, 5);
  EXPECT_TRUE(view.use_address);
  EXPECT_TRUE(window->AutoIncrement());
  EXPECT_EQ(view.caption, "Настройка датчика перемещения KRT-N56");
  EXPECT_EQ(view.port_hint, std::string("COM3: ") + kSensorPath +
                                "\nустройства нет; строка раздела \"Ports\": COM3=" + kSensorPath);
  view.port = 9;
  window->PortSpinEditChange();  // the hint follows the number
  EXPECT_TRUE(view.port_hint.starts_with("COM9: /nonexistent/tty\n"));
  view.address = 8;
  window->FormDestroy();
  window->FormDestroy();  // once only
  const std::string ini = FileText(SettingsPath());
  EXPECT_NE(ini.find("ComPort=9\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Addr=8\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("AutoIncrement=1\n"), std::string::npos) << ini;  // kept as it was
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[D] Порт COM9: /nonexistent/tty устройства "
                       "нет; строка раздела \"Ports\": "
                       "COM9=/nonexistent/tty"),
            1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "");  // the run's part of the log ends with CR LF alone
  EXPECT_TRUE(view.Boxes().empty());
}

// The monitor's link is made as the window's is: with the settings' echo
// (auto, as none is set), so an echoing adapter takes nothing from its readings.
TEST_F(MainWindowTest, TheMonitorReadsThroughAnEchoingLineWithTheDefaultEcho) {
  sensor->SetEcho(true);
  Create();
  window->OpenMonitor();
  ASSERT_TRUE(view.monitor);
  RecordingMonitorView monitor_view;
  TMonitorReadings readings(monitor_view, std::move(view.monitor));
  readings.Start();
  ASSERT_TRUE(monitor_view.Until(readings, [&] { return readings.Data().Samples().size() >= 2; }));
  EXPECT_EQ(monitor_view.stats[0][0], "12.500");
  EXPECT_EQ(monitor_view.status, "");
  // The link's row: every request answered, the echo taken off before the checks.
  EXPECT_TRUE(monitor_view.health.starts_with("Связь: ответов 100% из ")) << monitor_view.health;
  EXPECT_NE(monitor_view.health.find(", таймаутов 0, искажённых 0"), std::string::npos)
      << monitor_view.health;
}

TEST_F(MainWindowTest, ValueButtonsAndTheirFailures) {
  Create();
  struct Case {
    void (TMainWindow::*click)();
    TRow row;
    std::string text;
  } cases[] = {
      {&TMainWindow::DispButtonClick, kRowL, "12.500"},
      {&TMainWindow::TempButtonClick, kRowT, "21.0"},
      {&TMainWindow::VerButtonClick, kRowVer, "10.5"},
      {&TMainWindow::SNButtonClick, kRowSN, "-2"},
      {&TMainWindow::AddrButtonClick, kRowOldAddr, "7"},
  };
  view.address = 7;
  for (bool use : {false, true}) {
    view.use_address = use;
    for (const auto& c : cases) {
      sensor->ClearRequests();
      (window.get()->*c.click)();
      EXPECT_EQ(view.cells[c.row], c.text);
      ASSERT_EQ(sensor->Requests().size(), 1u);
      EXPECT_EQ(sensor->Requests()[0][0], use ? 7 : 0);
    }
  }
  EXPECT_TRUE(view.Boxes().empty());
  EXPECT_EQ(view.cells[kRowNewAddr], "");

  // A port that is not there: the system's text, then the advice as a paragraph of its own.
  view.port = 9;
  view.cells[kRowL] = "old";
  window->DispButtonClick();
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_NE(view.Boxes()[0].find("\n\nПорт COM9 (/nonexistent/tty), адрес 7. Устройство "
                                 "/nonexistent/tty не найдено."),
            std::string::npos)
      << view.Boxes()[0];
  EXPECT_EQ(view.cells[kRowL], "old");
  // A silent sensor: its text, then where and what to check, in the window's words.
  view.port = 3;
  sensor->SetFault(sim::Fault::kSilent);
  window->DispButtonClick();
  ASSERT_EQ(view.Boxes().size(), 2u);
  EXPECT_TRUE(view.Boxes()[1].starts_with(
      "error: Таймаут чтения\n\nПорт COM3 (in-process), адрес 7. Датчик не ответил. Проверьте "
      "питание датчика, провода A и B"))
      << view.Boxes()[1];
  EXPECT_NE(view.Boxes()[1].find("снимите флажок \"Использовать адрес\""), std::string::npos);
  for (const std::string& box : view.Boxes())
    EXPECT_EQ(box.find("krt-n56-cli"), std::string::npos) << box;
  EXPECT_EQ(view.cells[kRowL], "");
}

// Under English the error box shows the failure and its advice in English,
// while the log keeps the Russian line.
TEST_F(MainWindowTest, AFailureAndItsAdviceShowInEnglishUnderEnglish) {
  Create();
  ASSERT_TRUE(platform::SetLanguage("en"));
  view.address = 7;
  view.use_address = true;
  view.port = 3;
  sensor->SetFault(sim::Fault::kSilent);
  window->DispButtonClick();
  platform::SetLanguage("ru");
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_TRUE(view.Boxes()[0].starts_with(
      "error: Read timeout\n\nPort COM3 (in-process), address 7. The sensor did not answer. "
      "Check the sensor's power, the A and B wires"))
      << view.Boxes()[0];
  EXPECT_NE(view.Boxes()[0].find("clear the box \"Use address\"."), std::string::npos);
}

// The new address went out before "Пуск" failed: the box says the sensor may
// have it, and how to find out; the journal says the same.
TEST_F(MainWindowTest, StartThatFailsAfterTheNewAddressWentOutSaysToReadAddressZero) {
  Create();
  view.address = 5;
  // The address request goes unanswered.
  view.on_repaint = [&](const std::array<std::string, kRows>& cells) {
    if (!cells[kRowOldAddr].empty() && cells[kRowNewAddr].empty()) sensor->IgnoreNext(1);
  };
  window->StartButtonClick();
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_EQ(view.Boxes()[0],
            "error (busy): Таймаут чтения\n\nПорт COM3 (in-process), адрес 0. Новый адрес 5 уже "
            "отправлен датчику, и датчик мог его принять. Прочтите его адрес кнопкой \"Адрес\" со "
            "снятым флажком \"Использовать адрес\" (адрес 0).");
  const auto records = JournalRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("Таймаут чтения; датчик мог принять адрес 5"), std::string::npos)
      << records[0];
}

TEST_F(MainWindowTest, StartWritesItsJournalRecordAndRaisesTheAddress) {
  struct Case {
    const char* what;
    std::string setup;
    bool demo;
    int restart_ms;  // long: no read-back
    int address_after;
    std::string port;
    std::string result;
  } cases[] = {
      {"plain", "", false, 50, 5, "COM3", "настроен"},
      {"auto-increment", "AutoIncrement=1\n", false, 50, 6, "COM3", "настроен"},
      {"no read-back", "AutoIncrement=1\n", false, 600000, 5, "COM3",
       "нет ответа по новому адресу"},
      {"demo", "", true, 50, 5, "демо", "настроен"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sensor = std::make_unique<sim::SensorSim>();
    sensor->SetRestartMs(c.restart_ms);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
    view = RecordingView();
    fs::remove_all(JournalPath());
    Create("Addr=5\n" + c.setup, {.demo = c.demo, .all_ports = kSensorPath});
    window->StartButtonClick();

    EXPECT_EQ(view.address, c.address_after);
    EXPECT_EQ(view.cells[kRowNewAddr], c.restart_ms == 50 ? "5" : "");
    // The wait cursor around the whole sequence; the rows painted one by one.
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls.front(), "busy");
    EXPECT_EQ(view.calls.back(), "idle");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "repaint"), 6);
    EXPECT_TRUE(view.Boxes().empty());
    const auto records = JournalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("," + c.port + ",123456,1.2,12.500,21.0,1,5,"), std::string::npos)
        << records[0];
    EXPECT_TRUE(records[0].ends_with("," + c.result)) << records[0];
    window.reset();
  }
}

TEST_F(MainWindowTest, TheStatusLineSaysHowEachOperationEnded) {
  Create("Addr=5\n");
  window->DispButtonClick();
  EXPECT_EQ(view.status, "Перемещение: 12.500 (порт COM3, адрес 0)");
  view.use_address = true;
  view.address = 7;
  window->SNButtonClick();
  EXPECT_EQ(view.status, "Серийный номер: -2 (порт COM3, адрес 7)");
  view.address = 5;
  window->StartButtonClick();
  EXPECT_EQ(view.status, "Датчик настроен: адрес 5; записано в журнал наладки");
  EXPECT_FALSE(view.marked[kRowNewAddr]);
  // A failure: the box first, then its text and advice stay on the line.
  sensor->SetFault(sim::Fault::kSilent);
  view.calls.clear();
  window->TempButtonClick();
  ASSERT_EQ(view.calls.size(), 3u);
  EXPECT_TRUE(view.calls[1].starts_with("error: Таймаут чтения\n\n")) << view.calls[1];
  EXPECT_TRUE(view.status.starts_with(
      "Таймаут чтения. Порт COM3 (in-process), адрес 5. Датчик не ответил. Проверьте"))
      << view.status;
}

// The window's texts in the language of the run: Russian exactly as ever,
// English from its catalogue; the toolkits show what these give.
TEST_F(MainWindowTest, TheWindowSpeaksTheLanguageOfTheRun) {
  struct Case {
    const char* language;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"ru",
       {"Настройка датчика перемещения KRT-N56 — демо",
        "COM3: встроенный имитатор датчика (демо-режим)", "Адрес", "Использовать адрес (иначе - 0)",
        "Перемещение: 12.500 (порт COM3, адрес 0)", "Журнал наладки", "Инвентаризация…",
        "Сохранить журнал наладки…", "Монитор", "Результат",
        "Связь: ответов 0% из 0, таймаутов 0, искажённых 0"}},
      {"en",
       {"KRT-N56 displacement sensor setup — demo", "COM3: built-in sensor simulator (demo mode)",
        "Address", "Use address (otherwise 0)", "Displacement: 12.500 (port COM3, address 0)",
        "Setup journal", "Inventory…", "Save setup journal…", "Monitor", "Result",
        "Link: answered 0% of 0, timeouts 0, garbled 0"}},
  };
  // Russian again for the other cases, whatever happens here.
  struct Restore {
    ~Restore() { platform::SetLanguage(platform::kSourceLanguage); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(platform::SetLanguage(c.language));
    view = RecordingView();
    Create("", {.demo = true, .all_ports = kSensorPath});
    window->DispButtonClick();
    const std::vector<TMenu> menus = window->Menus();
    ASSERT_EQ(menus.size(), 3u);
    const std::vector<std::string> texts = {view.caption,
                                            view.port_hint,
                                            LocalLayout(TComponent::kLabel2).text,
                                            LocalLayout(TComponent::kUseAddrCheckBox).text,
                                            view.status,
                                            menus[0].title,
                                            menus[2].items.at(0).text,
                                            window->GridMenu().at(0).text,
                                            Tr(kMonitorCaption),
                                            Tr(kInventoryColumns[kInventoryFieldCount - 1]),
                                            LinkHealthText({})};
    EXPECT_EQ(texts, c.texts);
    window.reset();
  }
}

TEST_F(MainWindowTest, InEnglishThePortHintIsEnglishAndItsLogLineStaysRussian) {
  LogCapture log("main_window_hint_en");
  ASSERT_TRUE(platform::SetLanguage("en"));
  struct Restore {
    ~Restore() { platform::SetLanguage(platform::kSourceLanguage); }
  } restore;
  Create("");
  EXPECT_EQ(view.port_hint, std::string("COM3: ") + kSensorPath +
                                "\nno device; line of section \"Ports\": COM3=" + kSensorPath);
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       std::string("[D] Порт COM3: ") + kSensorPath +
                           " устройства нет; строка раздела \"Ports\": COM3=" + kSensorPath),
            1);
}

TEST_F(MainWindowTest, TheMenusShowTheJournalTheLogAndTheService) {
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo" : "plain");
    view = RecordingView();
    Create("", {.demo = demo, .all_ports = {}});
    const std::vector<TMenu> menus = window->Menus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].title, "Журнал наладки");
    EXPECT_EQ(menus[1].title, "Лог");
    EXPECT_EQ(menus[2].title, "Сервис");
    // Each opens with its file's full path, a line to read.
    EXPECT_EQ(menus[0].items.front().text, JournalPath());
    EXPECT_EQ(menus[1].items.front().text, Log->GetFileName());
    EXPECT_TRUE(fs::path(JournalPath()).is_absolute());
    std::vector<std::string> texts;
    std::vector<TMenuCommand> commands;
    for (const TMenu& menu : menus)
      for (const TMenuItem& item : menu.items) {
        texts.push_back(item.text);
        commands.push_back(item.command);
      }
    const bool marked = std::count(texts.begin(), texts.end(),
                                   "Записи демо-режима помечены \"демо\" в столбце \"Порт\"");
    EXPECT_EQ(marked, demo);
    std::vector<TMenuCommand> expected = {
        TMenuCommand::kNone, TMenuCommand::kSaveJournal,   TMenuCommand::kOpenJournalFolder,
        TMenuCommand::kNone, TMenuCommand::kOpenLogFolder, TMenuCommand::kInventory};
    if (demo) expected.insert(expected.begin() + 1, TMenuCommand::kNone);
    EXPECT_EQ(commands, expected);
    window.reset();
  }
}

TEST_F(MainWindowTest, AFailedReadBackIsMarkedUntilTheNextOperation) {
  Create("Addr=5\n");
  sensor->SetRestartMs(600000);
  window->StartButtonClick();
  EXPECT_EQ(view.cells[kRowNewAddr], "");
  EXPECT_TRUE(view.marked[kRowNewAddr]);
  EXPECT_EQ(std::count(view.marked.begin(), view.marked.end(), true), 1);
  EXPECT_TRUE(view.Boxes().empty());  // no box: the row and the status line say it
  EXPECT_EQ(view.status,
            "Датчик не ответил по новому адресу 5: Порт COM3 (in-process), адрес 5. Новый адрес 5 "
            "уже отправлен датчику, и датчик мог его принять. Прочтите его адрес кнопкой \"Адрес\" "
            "со снятым флажком \"Использовать адрес\" (адрес 0).");
  EXPECT_EQ(view.tips[kRowNewAddr], view.status);
  window->TempButtonClick();  // fails: the sensor is still restarting
  EXPECT_FALSE(view.marked[kRowNewAddr]);
  EXPECT_EQ(view.tips[kRowNewAddr], "");
}

// Another address read back: the row shows it, marked, and a warning says
// what is wrong; the spin box does not move on to the next sensor.
TEST_F(MainWindowTest, AnotherAddressReadBackIsNoSuccess) {
  Create("Addr=5\nAutoIncrement=1\n");
  sensor->SetRestartMs(0);
  sensor->SetFault(sim::Fault::kOldAddress);
  window->StartButtonClick();
  EXPECT_EQ(view.cells[kRowNewAddr], "7");
  EXPECT_TRUE(view.marked[kRowNewAddr]);
  EXPECT_EQ(view.Boxes(),
            std::vector<std::string>{"warning: Адрес не совпал: датчику дан адрес 5, а по нему "
                                     "прочитан адрес 7"});
  EXPECT_EQ(view.address, 5);
  const auto records = JournalRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].ends_with(",7,5,7,адрес не совпал: прочитан 7")) << records[0];
}

TEST_F(MainWindowTest, ReadBackAttempts) {
  struct Case {
    const char* what;
    int ignored;  // requests left unanswered after the restart
    std::string row5;
    size_t attempts;  // read-back requests sent
  } cases[] = {
      {"answers from the third attempt", 2, "5", 3},
      {"never answers", 1000, "", 10},
  };
  LogCapture log("main_window_read_back");
  Create("Addr=5\n");
  sensor->SetRestartMs(0);
  size_t timeouts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sensor->IgnoreAfterRestart(c.ignored);
    sensor->ClearRequests();
    view.calls.clear();
    view.address = 5;
    window->StartButtonClick();
    EXPECT_TRUE(view.Boxes().empty());
    EXPECT_EQ(view.cells[kRowNewAddr], c.row5);
    EXPECT_EQ(view.calls.back(), "idle");
    const std::vector<int> addresses = Addresses();
    EXPECT_EQ(static_cast<size_t>(std::count(addresses.begin(), addresses.end(), 5)), c.attempts);
    // The dropped failures are logged: the restart command's and each failed attempt's.
    timeouts += 1 + std::min(c.ignored, 10);
  }
  window->FormDestroy();
  const auto lines = log.Lines();
  EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), "[E] Таймаут чтения")),
            timeouts);
}

TEST_F(MainWindowTest, StartFailures) {
  struct Case {
    const char* what;
    int port;
    int fail_after_row;  // the sensor falls silent once this row shows; -1: from the start
    sim::Fault fault;
    std::string message_starts;
    std::array<std::string, kRows> cells;
  } cases[] = {
      {"no such port", 9, -1, sim::Fault::kNone, "", {"", "", "", "", "", ""}},
      {"silent sensor", 3, -1, sim::Fault::kSilent, "Таймаут чтения", {"", "", "", "", "", ""}},
      {"temperature fails",
       3,
       kRowL,
       sim::Fault::kSilent,
       "Таймаут чтения",
       {"12.500", "", "", "", "", ""}},
      {"new address fails",
       3,
       kRowOldAddr,
       sim::Fault::kSilent,
       "Таймаут чтения",
       {"12.500", "21.0", "10.5", "-2", "7", ""}},
  };
  Create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sensor->SetFault(c.fail_after_row < 0 ? c.fault : sim::Fault::kNone);
    sensor->ClearRequests();
    view.cells.fill("old");
    view.calls.clear();
    view.port = c.port;
    view.address = 5;
    view.on_repaint = [&](const std::array<std::string, kRows>& cells) {
      if (c.fail_after_row >= 0 && !cells[c.fail_after_row].empty()) sensor->SetFault(c.fault);
    };
    window->StartButtonClick();
    view.on_repaint = nullptr;

    const auto boxes = view.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Shown under the wait cursor, which goes once the box is closed.
    EXPECT_TRUE(boxes[0].starts_with("error (busy): " + c.message_starts)) << boxes[0];
    EXPECT_EQ(view.calls.back(), "idle");
    EXPECT_EQ(view.cells, c.cells);
    EXPECT_EQ(sensor->GetCounters().restarts, 0u);
    EXPECT_EQ(sensor->Address(), 7);
  }
}

TEST_F(MainWindowTest, StartFailureShowsItsBoxUnderTheWaitCursorAndIsJournalled) {
  Create("Addr=5\n");
  view.port = 9;
  window->StartButtonClick();
  const auto boxes = view.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("error (busy): ")) << boxes[0];
  EXPECT_NE(boxes[0].find("\n\nПорт COM9 (/nonexistent/tty), адрес 0. Устройство /nonexistent/tty"),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(view.calls.back(), "idle");
  EXPECT_FALSE(view.marked[kRowNewAddr]);  // the box says it
  // Once the box is closed, the status line keeps its text and advice on one line.
  const auto status = std::find_if(view.calls.begin(), view.calls.end(),
                                   [](const std::string& c) { return c.starts_with("status: "); });
  ASSERT_NE(status, view.calls.end());
  EXPECT_GT(status - view.calls.begin(),
            std::find(view.calls.begin(), view.calls.end(), boxes[0]) - view.calls.begin());
  const std::string text = boxes[0].substr(std::string("error (busy): ").size());
  const size_t paragraph = text.find("\n\n");
  // The system's text may end in a full stop of its own (Windows): one, not two.
  const std::string first = text.substr(0, paragraph);
  EXPECT_EQ(view.status, first + (first.ends_with('.') ? " " : ". ") + text.substr(paragraph + 2));
  const auto records = JournalRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(",COM9,"), std::string::npos);
}

TEST_F(MainWindowTest, AJournalThatCannotBeWrittenIsAWarning) {
  Create("Addr=5\n");
  fs::create_directory(JournalPath());  // a folder where the file would be
  window->StartButtonClick();
  EXPECT_EQ(view.cells[kRowNewAddr], "5");  // the sequence went on
  const auto boxes = view.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The file, the reason, and that the sensor is configured all the same.
  EXPECT_EQ(boxes[0], "warning: Журнал наладки не записан: " + JournalPath() +
                          ": Не является обычным файлом\nДатчик настроен, но запись о нём в "
                          "журнал наладки не добавлена.");
  EXPECT_EQ(view.status, "Датчик настроен: адрес 5; журнал наладки не записан");
}

TEST_F(MainWindowTest, TheGridsMenuSavesTheJournalAsAWorkbook) {
  Create("Addr=5\n");
  const std::string xlsx = fs::path(JournalPath()).replace_extension("xlsx").string();
  fs::remove(xlsx);
  // Once a file was saved, the dialogs start in its folder.
  const std::string asked = std::string("save: ") + kSaveJournalTitle + ": " + xlsx;
  view.save_path = xlsx;
  window->SaveJournalClick();  // no journal yet
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_TRUE(view.Boxes()[0].starts_with("error: Журнал наладки не прочитан: " + JournalPath()));
  EXPECT_FALSE(fs::exists(xlsx));
  // Cancelled, then saved after a "Пуск", then to a folder that is not there.
  window->StartButtonClick();
  view.calls.clear();
  view.save_path = "";
  window->SaveJournalClick();
  EXPECT_EQ(view.calls, std::vector<std::string>{asked});
  view.save_path = xlsx;
  window->SaveJournalClick();
  EXPECT_TRUE(FileText(xlsx).starts_with("PK"));
  EXPECT_EQ(view.status, "Журнал наладки сохранён: " + xlsx);
  view.save_path = (fs::path(xlsx).parent_path() / "no-such-folder" / "j.xlsx").string();
  window->SaveJournalClick();
  fs::remove(xlsx);
  const auto boxes = view.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("error: Журнал наладки не сохранён: " + view.save_path + ": "))
      << boxes[0];
  EXPECT_EQ(std::vector<std::string>(view.calls.begin() + 1, view.calls.begin() + 4),
            (std::vector<std::string>{asked, "busy", "idle"}));
}

#ifndef _WIN32
// The first dialog starts in the documents folder; the next ones, in this run
// and the next, where the last file went ("SaveDir").
TEST_F(MainWindowTest, SaveDialogsStartInTheDocumentsThenInTheLastFolder) {
  const fs::path home = fs::absolute("save-folder-home");
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Документы");
  fs::create_directories(home / "elsewhere");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                     << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_config = old_config ? old_config : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const std::string title = std::string("save: ") + kSaveJournalTitle + ": ";

  Create("Addr=5\n");
  window->SaveJournalClick();  // cancelled
  EXPECT_EQ(view.calls.back(), title + (home / "Документы" / "krt-n56-journal.xlsx").string());
  window->StartButtonClick();
  view.save_path = (home / "elsewhere" / "j.xlsx").string();
  window->SaveJournalClick();
  view.save_path.clear();
  window->SaveJournalClick();
  EXPECT_EQ(view.calls.back(), title + (home / "elsewhere" / "krt-n56-journal.xlsx").string());
  window->FormDestroy();
  EXPECT_NE(FileText(SettingsPath()).find("SaveDir=" + (home / "elsewhere").string() + "/\n"),
            std::string::npos);

  // The next run reads it; a folder gone since is passed over.
  window.reset();
  SetLastSaveFolder("");
  Create("SaveDir=" + (home / "elsewhere").string() + "/\n");
  window->SaveJournalClick();
  EXPECT_EQ(view.calls.back(), title + (home / "elsewhere" / "krt-n56-journal.xlsx").string());
  window.reset();
  Create("SaveDir=" + (home / "gone").string() + "/\n");
  window->SaveJournalClick();
  EXPECT_EQ(view.calls.back(), title + (home / "Документы" / "krt-n56-journal.xlsx").string());

  setenv("HOME", old_home.c_str(), 1);
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  fs::remove_all(home);
}
#endif

TEST_F(MainWindowTest, DemoModeSaysSo) {
  LogCapture log("main_window_demo");
  Create("", {.demo = true, .all_ports = kSensorPath});
  EXPECT_EQ(view.caption, "Настройка датчика перемещения KRT-N56 — демо");
  EXPECT_EQ(view.port_hint, "COM3: встроенный имитатор датчика (демо-режим)");
  // A failure names the simulated sensor, not the device COM3 would be without the demo.
  view.use_address = true;
  view.address = 9;
  window->DispButtonClick();
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_NE(view.Boxes()[0].find("\n\nПорт COM3 (встроенный имитатор датчика), адрес 9. Датчик "
                                 "не ответил."),
            std::string::npos)
      << view.Boxes()[0];
  window->FormDestroy();
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[I] Демо-режим: все порты ведут к встроенному имитатору датчика"),
            1);
}

// With [Journal] Database= a server that is not there: "Пуск" as ever, the
// caption says what waits once the sender has tried, the menus offer the
// plant's journal, and saving it tells why it could not be read.
TEST_F(MainWindowTest, ADatabaseThatIsNotThereIsNotedInTheCaption) {
  const std::string folder = JournalFolder();
  const auto remove_outbox = [&] {
    for (const char* name : {"krt-n56-outbox.csv", "krt-n56-outbox-sent.csv"})
      fs::remove(folder + name);
  };
  remove_outbox();
  LogCapture log("main_window_database");
  Create("Addr=5\n[Journal]\nDatabase=host=127.0.0.1 port=1 dbname=postgres\n");
  if (!DatabaseInBuild()) {
    window->ShowStartWarnings();
    EXPECT_EQ(view.Boxes(),
              std::vector<std::string>{std::string("warning: ") + kDatabaseNotInBuild});
    return;
  }
  EXPECT_EQ(view.caption, kFormCaption);
  const int posts = view.database_posts.n;
  window->StartButtonClick();
  EXPECT_EQ(view.status, "Датчик настроен: адрес 5; записано в журнал наладки");
  // The try after the record, which fails: the toolkit's thread then calls back.
  ASSERT_TRUE(WaitFor([&] { return view.database_posts.n > posts; }));
  window->DatabaseChanged();
  EXPECT_TRUE(
      view.caption.starts_with(std::string(kFormCaption) + " — Не отправлено в базу данных: 1 (с "))
      << view.caption;
  EXPECT_TRUE(view.Boxes().empty());  // never a box in the way

  const std::vector<TMenuItem> grid = window->GridMenu();
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[1].text, kSavePlantJournalItem);
  EXPECT_EQ(window->Menus()[0].items[2].command, TMenuCommand::kSavePlantJournal);
  view.save_path = folder + "plant.xlsx";
  window->MenuClick(TMenuCommand::kSavePlantJournal);
  const std::string asked = std::string("save: ") + kSavePlantJournalTitle + ": ";
  EXPECT_EQ(std::count_if(view.calls.begin(), view.calls.end(),
                          [&](const std::string& call) {
                            return call.starts_with(asked) && call.ends_with(kPlantJournalXlsxName);
                          }),
            1);
  ASSERT_EQ(view.Boxes().size(), 1u);
  EXPECT_TRUE(view.Boxes()[0].starts_with(
      "error: Журнал завода не прочитан из базы данных: База данных журнала недоступна: "))
      << view.Boxes()[0];
  EXPECT_FALSE(fs::exists(view.save_path));
  window.reset();
  remove_outbox();
}

TEST_F(MainWindowTest, MonitorOpensFromTheValueRowsAtTheButtonsAddress) {
  Create("Addr=7\nUseAddr=1\n");
  for (int row = 0; row < kRows; ++row) window->DataStringGridDblClick(row);
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "monitor"), 2);  // L and T only
  ASSERT_TRUE(view.monitor);
  EXPECT_EQ(view.monitor->GetPortName(), "COM3");
  EXPECT_EQ(view.monitor->GetAddress(), 7);
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeReadIsLoggedOnceAndShownOnce) {
  LogCapture log("main_window_unreadable");
  fs::create_directory(SettingsPath());  // a folder where the file would be
  Create();
  EXPECT_TRUE(view.Boxes().empty());  // not before the window shows
  window->ShowStartWarnings();
  const auto boxes = view.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("warning: ")) << boxes[0];
  window->FormDestroy();
  fs::remove(SettingsPath());
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[E] " + boxes[0].substr(9)), 1);
}

}  // namespace
