#pragma once
// The command line of krt-n56-cli: one table of commands and one of options
// (args.cpp); a new command is a new row, its own options a list beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"

enum class CliCommand {
  kInfo,
  kReadL,
  kReadT,
  kReadVer,
  kReadSN,
  kReadAddr,
  kWriteAddr,
  kSave,
  kReboot,
  kStart,
  kListPorts,
  kScan,
  kWatch,
  kLine,
  kJournal,
  kInventory,
};

// The port a command line without --port uses.
inline constexpr const char* kDefaultCliPort = "COM1";

struct CliArgs {
  std::string port;  // "COMn" or a device path; empty: not given (kDefaultCliPort)
  std::string echo;  // "auto", "on" or "off"; empty: the settings file's
  uint8_t address = 0;
  CliCommand command = CliCommand::kReadL;
  uint8_t value = 0;              // the address of write-addr and start, FROM of line
  std::optional<uint8_t> value2;  // TO of line
  // scan
  uint8_t scan_from = 1;
  uint8_t scan_to = 247;
  uint32_t wait_ms = 0;  // 0: auto, from the line's timing
  // inventory
  std::vector<std::string> lines;  // in the order given; none: every port listed
  bool json = false;
  // watch
  uint32_t interval_ms = 200;
  uint64_t count = 0;  // 0: until Ctrl+C
  bool stats = false;  // the line's health at the end
  // journal
  std::string xlsx;   // the workbook to write
  bool sync = false;  // send what waits for the database
  // journal and inventory: the plant's, from the database
  bool from_db = false;
  std::optional<platform::LocalTime> since;
  std::optional<int64_t> serial_number;
  std::optional<std::string> bench;
};

// What the command line asks for: a command to run, the usage or the version.
struct CliHelp {};
struct CliVersion {};
// A command line that is not valid: one or two lines naming the wrong word and
// what would have been accepted, without the program's name. An option given
// twice, or one the command would not use, is not valid either.
struct CliUsageError {
  std::string text;
};
using CliParse = std::variant<CliArgs, CliHelp, CliVersion, CliUsageError>;

CliParse ParseCliArgs(const std::vector<std::string>& args);
std::string CliUsage();
