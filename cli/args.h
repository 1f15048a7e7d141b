#pragma once
// The command line of krt-n56-cli.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand {
  kReadL,
  kReadT,
  kReadVer,
  kReadSN,
  kReadAddr,
  kWriteAddr,
  kSave,
  kReboot,
  kStart
};

struct CliArgs {
  std::string port = "COM1";  // "COMn" or a device path
  uint8_t address = 0;
  CliCommand command = CliCommand::kReadL;
  uint8_t value = 0;  // the address of write-addr and start
};

// nullopt when the command line is not valid.
std::optional<CliArgs> ParseCliArgs(const std::vector<std::string>& args);
std::string CliUsage();
