#include "cli/args.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <span>
#include <type_traits>

namespace {

// An error text, or nothing when the value was taken.
using Outcome = std::optional<std::string>;

// A decimal from..255, nothing else.
std::optional<uint8_t> ParseAddress(const std::string& text, unsigned from) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < from || value > 255)
    return std::nullopt;
  return static_cast<uint8_t>(value);
}

// A decimal from..to, nothing else.
std::optional<uint64_t> ParseCount(const std::string& text, uint64_t from, uint64_t to) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < from || value > to)
    return std::nullopt;
  return value;
}

std::string NotAnAddress(const std::string& where, const std::string& text, unsigned from) {
  return fmt::format("{}: \"{}\" — не адрес; допустимо {}..255", where, text, from);
}

struct TOption {
  const char* name;   // "--port"
  const char* value;  // the name of its value in the usage
  Outcome (*apply)(CliArgs& args, const std::string& value);
};

// Options every command takes, before or after its name.
constexpr TOption kCommonOptions[] = {
    {"--port", "NAME",
     [](CliArgs& args, const std::string& value) -> Outcome {
       if (value.empty()) return "--port: пустое имя порта; нужно COMn или путь к устройству";
       args.port = value;
       return std::nullopt;
     }},
    {"--addr", "N",
     [](CliArgs& args, const std::string& value) -> Outcome {
       const auto address = ParseAddress(value, 0);
       if (!address) return NotAnAddress("--addr", value, 0);
       args.address = *address;
       return std::nullopt;
     }},
    {"--echo", "auto|on|off",
     [](CliArgs& args, const std::string& value) -> Outcome {
       if (value != "auto" && value != "on" && value != "off")
         return "--echo: \"" + value + "\" — допустимо auto, on или off";
       args.echo = value;
       return std::nullopt;
     }},
};

// A whole number from..to into field.
template <auto field, uint64_t from, uint64_t to>
Outcome SetNumber(CliArgs& args, const std::string& value, const char* name) {
  const auto number = ParseCount(value, from, to);
  if (!number) return fmt::format("{}: \"{}\" — не число {}..{}", name, value, from, to);
  args.*field = static_cast<std::remove_reference_t<decltype(args.*field)>>(*number);
  return std::nullopt;
}

constexpr TOption kScanOptions[] = {
    {"--from", "A",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::scan_from, 0, 255>(args, value, "--from");
     }},
    {"--to", "B",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::scan_to, 0, 255>(args, value, "--to");
     }},
    {"--wait", "MS",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::wait_ms, 1, 60000>(args, value, "--wait");
     }},
};

constexpr TOption kWatchOptions[] = {
    {"--interval", "MS",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::interval_ms, 1, 3600000>(args, value, "--interval");
     }},
    {"--count", "N",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::count, 1, UINT32_MAX>(args, value, "--count");
     }},
};

constexpr TOption kJournalOptions[] = {
    {"--xlsx", "FILE",
     [](CliArgs& args, const std::string& value) -> Outcome {
       if (value.empty()) return "--xlsx: пустое имя файла";
       args.xlsx = value;
       return std::nullopt;
     }},
};

struct TCommand {
  const char* name;
  CliCommand command;
  // Its one value, an address from value_from..255; none when null.
  const char* value = nullptr;
  unsigned value_from = 1;
  // Options of this command alone, after its name.
  std::span<const TOption> options = {};
  // A second value that may be left out, an address from the first..255.
  const char* optional_value = nullptr;
};

constexpr TCommand kCommands[] = {
    {"read-l", CliCommand::kReadL},
    {"read-t", CliCommand::kReadT},
    {"read-ver", CliCommand::kReadVer},
    {"read-sn", CliCommand::kReadSN},
    {"read-addr", CliCommand::kReadAddr},
    {"write-addr", CliCommand::kWriteAddr, "N"},
    {"save", CliCommand::kSave},
    {"reboot", CliCommand::kReboot},
    {"start", CliCommand::kStart, "N"},
    {"list-ports", CliCommand::kListPorts},
    {"scan", CliCommand::kScan, nullptr, 1, kScanOptions},
    {"watch", CliCommand::kWatch, nullptr, 1, kWatchOptions},
    {"line", CliCommand::kLine, "FROM", 1, {}, "TO"},
    {"journal", CliCommand::kJournal, nullptr, 1, kJournalOptions},
};

std::string CommandNames() {
  std::string names;
  for (const TCommand& c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

std::string OptionNames(std::span<const TOption> own) {
  std::string names;
  for (auto list : {std::span<const TOption>(kCommonOptions), own})
    for (const TOption& o : list) names += std::string(o.name) + ", ";
  return names + "--help, --version";
}

const TOption* FindOption(std::span<const TOption> list, const std::string& name) {
  for (const TOption& o : list)
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

CliParse ParseCliArgs(const std::vector<std::string>& args) {
  for (const std::string& word : args) {
    if (word == "--help" || word == "-h") return CliHelp{};
    if (word == "--version") return CliVersion{};
  }
  CliArgs out;
  const TCommand* command = nullptr;
  bool value_taken = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A word with a leading dash is an option, unless it is a negative number.
    if (word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9')) {
      // "--name value" or "--name=value".
      const size_t eq = word.find('=');
      const std::string name = word.substr(0, eq);
      const std::span<const TOption> own = command ? command->options : std::span<const TOption>{};
      const TOption* option = FindOption(kCommonOptions, name);
      if (!option) option = FindOption(own, name);
      if (!option)
        return CliUsageError{
            fmt::format("неизвестный ключ \"{}\"; ключи: {}", name, OptionNames(own))};
      std::string value;
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return CliUsageError{fmt::format("ключу {} нужно значение {}", name, option->value)};
      }
      if (Outcome error = option->apply(out, value)) return CliUsageError{*error};
      continue;
    }
    if (!command) {
      for (const TCommand& c : kCommands)
        if (word == c.name) command = &c;
      if (!command)
        return CliUsageError{
            fmt::format("неизвестная команда \"{}\"; команды: {}", word, CommandNames())};
      out.command = command->command;
      continue;
    }
    if (command->value && !value_taken) {
      const auto value = ParseAddress(word, command->value_from);
      if (!value) return CliUsageError{NotAnAddress(command->name, word, command->value_from)};
      out.value = *value;
      value_taken = true;
      continue;
    }
    if (command->optional_value && !out.value2) {
      const auto value = ParseAddress(word, out.value);
      if (!value) return CliUsageError{NotAnAddress(command->name, word, out.value)};
      out.value2 = *value;
      continue;
    }
    return CliUsageError{fmt::format("лишнее слово \"{}\" после команды {}", word, command->name)};
  }
  if (!command) return CliUsageError{"не задана команда; команды: " + CommandNames()};
  if (command->value && !value_taken)
    return CliUsageError{fmt::format("команде {} нужно значение {}, {}..255", command->name,
                                     command->value, command->value_from)};
  if (out.command == CliCommand::kJournal && out.xlsx.empty())
    return CliUsageError{"команде journal нужен ключ --xlsx FILE"};
  if (out.command == CliCommand::kScan && out.scan_from > out.scan_to)
    return CliUsageError{fmt::format("scan: --from {} больше --to {}", out.scan_from, out.scan_to)};
  return out;
}

std::string CliUsage() {
  return R"(Usage: krt-n56-cli [--port NAME] [--addr N] [--echo MODE] COMMAND [VALUE]
       krt-n56-cli list-ports | --help | --version
  NAME     a port such as COM3 or a device path; default COM1. COMn is the
           line COMn of section "Ports" of krt-n56-setup.ini when there is one,
           else the n-th port of list-ports (built-in UARTs first, then USB
           adapters by their /dev/serial/by-id names). A line on the network:
           tcp://HOST:PORT (raw), rfc2217://HOST:PORT, mbtcp://HOST[:PORT]
  N        the sensor's bus address, 0..255; default 0, which every sensor answers
  MODE     auto, on or off:
           whether the adapter gives back what it sends before the reply (on,
           off, or auto: found out); default Echo of section "Line", else auto
Commands:
  read-l         displacement, mm
  read-t         temperature, °C
  read-ver       firmware version
  read-sn        serial number
  read-addr      bus address
  write-addr N   give the sensor the address N, 1..255 (stored by save, in force
                 after reboot)
  save           make the sensor store its settings
  reboot         restart the sensor; a sensor restarts without a reply, so no
                 reply, or one cut short, counts as done
  start N        read everything at address 0, give the sensor the address N
                 (1..255), store, restart and read the address back at N
  list-ports     the serial ports, one a line, tab-separated: COM name, device,
                 by-id name, USB vendor:product, USB serial, what it is, what
                 maps it
  scan [--from A] [--to B] [--wait MS]
                 the sensors answering at A..B (default 1..247; 0, which every
                 sensor answers, is never asked), each given MS (default 100) to
                 begin its reply: address, serial number, version
  watch [--interval MS] [--count N]
                 time, displacement and temperature every MS (default 200)
                 until Ctrl+C or N readings
  line FROM [TO] production line: each sensor plugged in (answering at 0) gets
                 the next address from FROM up to TO (default 247); Ctrl+C ends.
                 A sensor may take RestartBudgetMs of section "Line" (default
                 30000) to restart; one configured in this run is not again
  journal --xlsx FILE
                 the journal below as a workbook (.xlsx) for the office
"start" and "line" add a record per sensor to krt-n56-journal.csv beside the log.
Exit status: 0 done; 1 the port, the sensor or the output failed (scan: no
sensor answered; watch: a reading failed; line: a sensor failed); 2 bad command
line; 3 start: the sensor did not answer at its new address.
)";
}
