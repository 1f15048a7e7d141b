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

namespace {

std::atomic<TModbus*> g_modbus{nullptr};

void StopLink() {
  if (TModbus* modbus = g_modbus.load()) modbus->RequestStop();
}

void PrintLine(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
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
  // The window's settings file: read, never written.
  const std::unique_ptr<TModbus> link = MakeLink(WindowSettingsPath());
  TModbus& modbus = *link;
  modbus.SetPortName(args->port);
  g_modbus.store(&modbus);
  const platform::CloseRequest close_request(StopLink);
  int rc = 0;
  try {
    Execute(modbus, *args);
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fputs((e.Message() + "\n").c_str(), stderr);
    rc = 1;
  }
  g_modbus.store(nullptr);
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
