#pragma once
// The commands that do more than one exchange; each returns its exit status.

#include "cli/args.h"

class TModbus;

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the port, the sensor or stdout
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoReadBack = 3;       // start: no answer at the new address
inline constexpr int kExitAddressMismatch = 4;  // start: another address read back

int RunScanCommand(TModbus& modbus, const CliArgs& args);
int RunWatchCommand(TModbus& modbus, const CliArgs& args);
int RunLineCommand(TModbus& modbus, const CliArgs& args);
