// krt-n56-cli: the sensor commands of the window for scripts and benches
// without a display.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/db/journal_database.h"
#include "app/db/plant_xlsx.h"
#include "app/ops/commissioning.h"
#include "app/ops/read_row.h"
#include "app/ops/restart.h"
#include "app/port/failure_advice.h"
#include "app/port/link_settings.h"
#include "app/port/port_list.h"
#include "app/port/port_session.h"
#include "app/store/ini_file.h"
#include "app/store/journal.h"
#include "app/store/journal_xlsx.h"
#include "app/store/settings.h"
#include "app/text/readings.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "app/wiring/startup.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/modbus.h"
#include "device/serial_transport.h"
#include "log/log.h"
#include "platform/close_request.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/os_error.h"

namespace {

std::atomic<TModbus*> g_modbus{nullptr};

void StopLink() {
  if (TModbus* modbus = g_modbus.load()) modbus->RequestStop();
}

// The row whose value a read command prints.
TRow RowOf(CliCommand command) {
  switch (command) {
    case CliCommand::kReadL:
      return kRowL;
    case CliCommand::kReadT:
      return kRowT;
    case CliCommand::kReadVer:
      return kRowVer;
    case CliCommand::kReadSN:
      return kRowSN;
    case CliCommand::kReadAddr:
      return kRowOldAddr;
    default:  // not a read
      return kRowL;
  }
}

// "L, мм\t12.500": a row as the window's grid shows it.
void PrintRow(TRow row, const std::string& text) {
  PrintLine(std::string(Tr(RowCaption(row))) + "\t" + text);
}

// Runs one command; its value, if any, goes to stdout. The exit status of a
// command that ran to its end. A failure is raised with scene telling what
// the command was doing.
int Execute(TModbus& modbus, const CliArgs& args, TFailureScene& scene) {
  switch (args.command) {
    case CliCommand::kScan:
      scene.scan = true;
      return RunScanCommand(modbus, args);
    case CliCommand::kWatch:
      return RunWatchCommand(modbus, args);
    case CliCommand::kLine:
      return RunLineCommand(modbus, args);
    default:
      break;
  }
  if (args.command == CliCommand::kStart) {
    TReadings readings;
    try {
      RunCommissioning(modbus, args.value, PrintRow, JournalPath(), PrintProblem, readings);
    } catch (const Exception&) {
      scene.sent_address = readings.sent_address;
      throw;
    }
    if (readings.Configured()) return kExitDone;
    std::fflush(stdout);
    if (readings.AddressMismatch()) {
      std::fprintf(stderr, "%s\n", AddressMismatchText(readings).c_str());
      return kExitAddressMismatch;
    }
    std::fprintf(stderr, "%s\n",
                 TrFormat("Датчик не ответил по новому адресу {}", unsigned{args.value}).c_str());
    return kExitNoReadBack;
  }
  modbus.SetAddress(args.address);
  WithOpenPort(modbus, [&] {
    switch (args.command) {
      case CliCommand::kWriteAddr:
        modbus.WriteAddr(args.value);
        break;
      case CliCommand::kSave:
        modbus.SaveSettings();
        break;
      case CliCommand::kReboot:
        RestartSensor(modbus);
        break;
      case CliCommand::kInfo: {
        // Each row as soon as it is read: a failure leaves those before it.
        TReadings readings;
        for (TRow row : {kRowL, kRowT, kRowVer, kRowSN, kRowOldAddr})
          PrintRow(row, ReadRow(modbus, row, readings));
        break;
      }
      default:
        PrintLine(ReadRowText(modbus, RowOf(args.command)));
        break;
    }
  });
  return kExitDone;
}

// Tests describe the system's serial ports by a tree of their own.
void UseTestSerialRoots(TModbus& link) {
  const char* sys = std::getenv("KRT_N56_SYS_ROOT");
  const char* dev = std::getenv("KRT_N56_DEV_ROOT");
  if (!sys || !dev) return;
  TPortMap map = link.GetPortMap();
  map.roots = {sys, dev};
  link.SetPortMap(map);
  link.SetTransportOpener(
      [roots = map.roots](const std::string& path) { return OpenSerialTransport(path, roots); });
}

int ListPorts(const TModbus& link) {
  const std::vector<TPortLine> lines = ListPortLines(link.GetPortMap());
  // Said, not printed: a script reading stdout finds no port in it.
  if (lines.empty())
    PrintProblem(
        TrFormat("Последовательных портов не найдено. Порт можно задать строкой COMn=УСТРОЙСТВО "
                 "в разделе \"Ports\" файла настроек {} или ключом --port.",
                 WindowSettingsPath()));
  for (const TPortLine& line : lines) PrintLine(PortLineText(line));
  return kExitDone;
}

// Why journal --sync and --from-db cannot run.
std::string NoDatabaseText() {
  return TrFormat("База данных журнала не задана: [Journal] Database= в {}", WindowSettingsPath());
}

// How long journal --sync waits for the server.
constexpr int kSyncLimitMs = 30000;

int SaveJournal(const std::string& xlsx) {
  try {
    // Saved, but not word for word: said, and the run still succeeds.
    for (const std::string& note : WriteJournalXlsx(JournalPath(), xlsx))
      PrintProblem(xlsx + ": " + note);
  } catch (const Exception& e) {
    PrintProblem(e.Message());
    return kExitFailed;
  }
  return kExitDone;
}

// The plant's journal or inventory from the database as a workbook.
// warned: the database's setting was there, and why it is not used was said.
int SavePlantXlsx(const CliArgs& args, TJournalDatabase* db, bool warned) {
  if (!db) {
    if (!warned) PrintProblem(NoDatabaseText());
    return kExitFailed;
  }
  // This bench's own records first, so the workbook has what it just did. A
  // try that began before this one may be under way: two connect limits.
  const TSendReport report = db->Sender().FlushFor(2 * kDbConnectLimitMs);
  std::string since;
  if (const size_t waiting = db->Waiting(&since)) {
    PrintProblem(
        TrFormat("Записи этого стенда не отправлены в базу данных и в книгу не вошли: {} (с {})",
                 waiting, since) +
        (report.advice.empty() ? std::string() : ". " + report.advice));
  }
  // Nothing sets it: Ctrl+C ends the program, and with it the connection.
  const platform::Event stop(platform::Event::Mode::kManualReset);
  try {
    const std::vector<std::string> notes =
        args.command == CliCommand::kJournal
            ? WritePlantJournalXlsx(db->Conninfo(), {args.since, args.serial_number, args.bench},
                                    args.xlsx, stop.Handle())
            : WritePlantInventoryXlsx(db->Conninfo(), args.xlsx, stop.Handle());
    for (const std::string& note : notes) PrintProblem(args.xlsx + ": " + note);
  } catch (const Exception& e) {
    PrintProblem(e.Message());
    return kExitFailed;
  }
  return kExitDone;
}

// What waits for the database goes now: what was sent, what still waits.
int SyncJournal(TJournalDatabase* db) {
  if (!db) {
    PrintProblem(NoDatabaseText());
    return kExitFailed;
  }
  const TSendReport report = db->Sender().FlushFor(kSyncLimitMs);
  std::string since;
  const size_t waiting = db->Waiting(&since);
  PrintLine(TrFormat("Отправлено в базу данных: {}", report.sent));
  PrintLine(waiting ? TrFormat("Ждут отправки: {} (с {})", waiting, since)
                    : TrFormat("Ждут отправки: {}", waiting));
  if (const std::string aside = db->SetAsideNote(); !aside.empty()) PrintLine(aside);
  if (waiting == 0) return kExitDone;
  if (report.problem) PrintProblem(report.advice.empty() ? report.problem.text : report.advice);
  return kExitFailed;
}

int Run(const CliArgs& args) {
  // Every command records to the database, and sends what waits, when one is set.
  std::string db_warning;
  const std::unique_ptr<TJournalDatabase> journal_db =
      StartJournalDatabase(TIniFile(WindowSettingsPath()), JournalFolder(), false, db_warning);
  if (!db_warning.empty()) std::fprintf(stderr, "krt-n56-cli: %s\n", db_warning.c_str());
  if (args.command == CliCommand::kJournal && args.sync) return SyncJournal(journal_db.get());
  if (args.from_db) return SavePlantXlsx(args, journal_db.get(), !db_warning.empty());
  // A file's work: no port, no link.
  if (args.command == CliCommand::kJournal) return SaveJournal(args.xlsx);
  // Ctrl+C and a hang-up end the run cleanly from here on.
  platform::CloseRequest close_request(StopLink);
  // The window's settings file: read, never written.
  std::string warning;
  const std::unique_ptr<TModbus> link = MakeLink(WindowSettingsPath(), {}, &warning);
  if (!warning.empty()) std::fprintf(stderr, "krt-n56-cli: %s\n", warning.c_str());
  TModbus& modbus = *link;
  UseTestSerialRoots(modbus);
  if (args.command == CliCommand::kListPorts) return ListPorts(modbus);
  if (args.command == CliCommand::kInventory) {
    const auto echo = EchoModeNamed(args.echo);
    // Each line a link of its own, made as this one was.
    const auto make_link = [&] {
      auto line = std::make_unique<TModbus>();
      line->SetParity(0);
      line->SetPortMap(modbus.GetPortMap());
      line->SetEcho(echo.value_or(modbus.GetEcho()));
      UseTestSerialRoots(*line);
      return line;
    };
    return RunInventoryCommand(args, modbus.GetPortMap(), make_link, close_request.Requested(),
                               journal_db.get());
  }
  if (args.port.empty()) {
    // A script that left it out must still see which port was asked.
    modbus.SetPortName(kDefaultCliPort);
    std::fprintf(
        stderr, "%s\n",
        TrFormat("Порт не указан (--port), взят {}", PortWithDevice(modbus.Facts())).c_str());
  } else {
    modbus.SetPortName(args.port);
  }
  if (const auto echo = EchoModeNamed(args.echo)) modbus.SetEcho(*echo);
  g_modbus.store(&modbus);
  // A request that came before the link was there.
  if (close_request.Pending()) modbus.RequestStop();
  int rc = kExitDone;
  TFailureScene scene;
  try {
    rc = Execute(modbus, args, scene);
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fputs(
        (e.Text() + "\n" + FailureAdvice(FactsOf(e, modbus), e.Kind(), scene) + "\n").c_str(),
        stderr);
    rc = kExitFailed;
  }
  g_modbus.store(nullptr);
  return rc;
}

// The usage, the version or a usage error; nullopt when there is a command to run.
std::optional<int> Answer(const CliParse& parse) {
  if (std::holds_alternative<CliHelp>(parse)) {
    std::fputs(CliUsage().c_str(), stdout);
  } else if (std::holds_alternative<CliVersion>(parse)) {
    std::fputs("krt-n56-cli " KRT_VERSION "\n", stdout);
  } else if (const auto* error = std::get_if<CliUsageError>(&parse)) {
    std::fprintf(stderr, "krt-n56-cli: %s\n%s\n", error->text.c_str(),
                 Tr("Справка: krt-n56-cli --help"));
    return kExitUsage;
  } else {
    return std::nullopt;
  }
  return OutputDelivered() ? kExitDone : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  std::vector<std::string> words = platform::Utf8Arguments(argc, argv);
  const TLanguageChoice language = ChooseLanguage(words, WindowSettingsPath());
  if (!language.warning.empty())
    std::fprintf(stderr, "krt-n56-cli: %s\n", language.warning.c_str());
  const CliParse parse =
      language.error.empty() ? ParseCliArgs(words) : CliParse{CliUsageError{language.error}};
  if (const auto rc = Answer(parse)) return *rc;
  if (LogFolderMissing())
    std::fprintf(stderr, "krt-n56-cli: %s\n",
                 TrFormat("лог не ведётся: нет папки, доступной для записи: {}", Log->GetFileName())
                     .c_str());
  StartDebugLog();
  int rc = Run(std::get<CliArgs>(parse));
  if (!OutputDelivered()) {
    // The log keeps its own words; the user reads them in the run's language.
    const std::string reason = platform::ErrorText(OutputError());
    Log->Write("Вывод не записан: " + reason, llError);
    std::fputs((TrFormat("Вывод не записан: {}", reason) + "\n").c_str(), stderr);
    rc = kExitFailed;
  }
  Log->Write("", llInfo);
  return rc;
}
