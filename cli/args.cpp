#include "cli/args.h"

#include <charconv>
#include <utility>

namespace {

struct CommandName {
  const char* name;
  CliCommand command;
  bool takes_value;
};

constexpr CommandName kCommands[] = {
    {"read-l", CliCommand::kReadL, false},       {"read-t", CliCommand::kReadT, false},
    {"read-ver", CliCommand::kReadVer, false},   {"read-sn", CliCommand::kReadSN, false},
    {"read-addr", CliCommand::kReadAddr, false}, {"write-addr", CliCommand::kWriteAddr, true},
    {"save", CliCommand::kSave, false},          {"reboot", CliCommand::kReboot, false},
    {"start", CliCommand::kStart, true},
};

// A decimal 0..255, nothing else.
std::optional<uint8_t> ParseAddress(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<CliArgs> ParseCliArgs(const std::vector<std::string>& args) {
  CliArgs out;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    if (args[i] == "--port") {
      if (args[i + 1].empty()) return std::nullopt;
      out.port = args[i + 1];
    } else if (args[i] == "--addr") {
      auto address = ParseAddress(args[i + 1]);
      if (!address) return std::nullopt;
      out.address = *address;
    } else {
      return std::nullopt;
    }
  }
  if (i >= args.size()) return std::nullopt;
  const CommandName* found = nullptr;
  for (const auto& c : kCommands)
    if (args[i] == c.name) found = &c;
  if (!found) return std::nullopt;
  out.command = found->command;
  ++i;
  if (found->takes_value) {
    if (i >= args.size()) return std::nullopt;
    auto value = ParseAddress(args[i++]);
    if (!value) return std::nullopt;
    out.value = *value;
  }
  if (i != args.size()) return std::nullopt;
  return out;
}

std::string CliUsage() {
  return R"(Usage: krt-n56-cli [--port NAME] [--addr N] COMMAND [VALUE]
  NAME     a port such as COM3 (section "Ports" of krt-n56-setup.ini maps it to a
           device) or a device path; default COM1
  N        the sensor's bus address, 0..255; default 0
Commands:
  read-l         displacement, mm
  read-t         temperature, °C
  read-ver       firmware version
  read-sn        serial number
  read-addr      bus address
  write-addr N   give the sensor the address N (stored by save, in force after reboot)
  save           make the sensor store its settings
  reboot         restart the sensor
  start N        read everything at address 0, give the sensor the address N,
                 store, restart and read the address back
Exit status: 0 done, 1 the sensor or the port failed, 2 bad command line.
)";
}
