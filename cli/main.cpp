// krt-n56-cli: the sensor commands of the window for scripts and benches
// without a display.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/port_session.h"
#include "app/readings.h"
#include "app/settings.h"
#include "app/start_sequence.h"
#include "app/startup.h"
#include "cli/args.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/close_request.h"
#include "platform/console.h"
#include "platform/os_error.h"

namespace {

std::atomic<TModbus*> g_modbus{nullptr};

void StopLink() {
  if (TModbus* modbus = g_modbus.load()) modbus->RequestStop();
}

// The OS error of the first value that could not be written to stdout (a
// pipe that nobody reads any more); the run goes on and ends with exit 1.
int g_stdout_error = 0;

void PrintLine(const std::string& text) {
  if (std::fputs((text + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return;
  if (g_stdout_error == 0) g_stdout_error = platform::LastError();
  std::clearerr(stdout);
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

// Runs one command; its value, if any, goes to stdout.
void Execute(TModbus& modbus, const CliArgs& args) {
  if (args.command == CliCommand::kStart) {
    RunStartSequence(modbus, args.value, [](TRow row, const std::string& text) {
      PrintLine(std::string(RowCaption(row)) + "\t" + text);
    });
    return;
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
        modbus.Reboot();
        break;
      default:
        PrintLine(ReadRowText(modbus, RowOf(args.command)));
        break;
    }
  });
}

int Run(const std::vector<std::string>& argv) {
  const auto args = ParseCliArgs(argv);
  if (!args) {
    std::fputs(CliUsage().c_str(), stderr);
    return 2;
  }
  // Ctrl+C and a hang-up end the run cleanly from here on.
  platform::CloseRequest close_request(StopLink);
  // The window's settings file: read, never written.
  const TIniFile ini(WindowSettingsPath());
  if (const std::string problem = SettingsReadProblem(ini); !problem.empty()) {
    Log->Write(problem, llError);
    std::fputs((problem + "\n").c_str(), stderr);
  }
  const std::unique_ptr<TModbus> link = MakeLink(ini);
  TModbus& modbus = *link;
  modbus.SetPortName(args->port);
  g_modbus.store(&modbus);
  // A request that came before the link was there.
  if (close_request.Pending()) modbus.RequestStop();
  int rc = 0;
  try {
    Execute(modbus, *args);
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fputs((e.Message() + "\n").c_str(), stderr);
    rc = 1;
  }
  g_modbus.store(nullptr);
  if (g_stdout_error != 0) {
    const std::string text = "Вывод не записан: " + platform::ErrorText(g_stdout_error);
    Log->Write(text, llError);
    std::fputs((text + "\n").c_str(), stderr);
    rc = 1;
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  StartDebugLog();
  const int rc = Run(std::vector<std::string>(argv + 1, argv + argc));
  Log->Write("", llInfo);
  return rc;
}
