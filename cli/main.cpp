// krt-n56-cli: the sensor commands of the window for scripts and benches
// without a display.

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/port_session.h"
#include "cli/start_sequence.h"
#include "cli/value_text.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/close_request.h"
#include "ui/app_settings.h"
#include "ui/ini_file.h"

namespace {

std::atomic<TModbus*> g_modbus{nullptr};

void StopLink() {
  if (TModbus* modbus = g_modbus.load()) modbus->RequestStop();
}

void PrintLine(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Runs one command; its value, if any, goes to stdout.
void Execute(TModbus& modbus, const CliArgs& args) {
  if (args.command == CliCommand::kStart) {
    RunStartSequence(modbus, args.value, [](const std::string& caption, const std::string& value) {
      PrintLine(caption + "\t" + value);
    });
    return;
  }
  modbus.SetAddress(args.address);
  WithOpenPort(modbus, [&] {
    switch (args.command) {
      case CliCommand::kReadL: {
        double l = 0;
        modbus.ReadL(l);
        PrintLine(LText(l));
        break;
      }
      case CliCommand::kReadT: {
        double t = 0;
        modbus.ReadT(t);
        PrintLine(TText(t));
        break;
      }
      case CliCommand::kReadVer: {
        uint16_t version = 0;
        modbus.ReadVer(version);
        PrintLine(VersionText(version));
        break;
      }
      case CliCommand::kReadSN: {
        int32_t serial_number = 0;
        modbus.ReadSN(serial_number);
        PrintLine(fmt::format("{}", serial_number));
        break;
      }
      case CliCommand::kReadAddr: {
        uint8_t address = 0;
        modbus.ReadAddr(address);
        PrintLine(fmt::format("{}", address));
        break;
      }
      case CliCommand::kWriteAddr:
        modbus.WriteAddr(args.value);
        break;
      case CliCommand::kSave:
        modbus.SaveSettings();
        break;
      case CliCommand::kReboot:
        modbus.Reboot();
        break;
      case CliCommand::kStart:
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
  const TIniFile ini(SettingsPath());
  const TLogLimits limits = ReadLogLimits(ini);
  Log->SetRotation(limits.max_file_size, limits.max_archives);

  TModbus modbus;
  modbus.SetParity(0);
  modbus.SetPortMap(ReadPortMap(ini));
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
  Log->SetLevel(llDebug);
  const int rc = Run(std::vector<std::string>(argv + 1, argv + argc));
  Log->Write("", llInfo);
  return rc;
}
