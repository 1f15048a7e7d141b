#pragma once
// The commands that do more than one exchange; each returns its exit status.

#include "app/ops/inventory.h"
#include "cli/args.h"
#include "device/port_map.h"
#include "platform/event.h"

class TJournalDatabase;
class TModbus;

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the port, the sensor or stdout
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoReadBack = 3;       // start: no answer at the new address
inline constexpr int kExitAddressMismatch = 4;  // start: another address read back
inline constexpr int kExitCollision = 5;        // scan: several sensors at one address

int RunScanCommand(TModbus& modbus, const CliArgs& args);
int RunWatchCommand(TModbus& modbus, const CliArgs& args);
int RunLineCommand(TModbus& modbus, const CliArgs& args);
// Every line of args (or every port listed under map) at once, each on a link
// make_link gives; close signalled (Ctrl+C) stops them all. Each line's rows
// also go to db, when set.
int RunInventoryCommand(const CliArgs& args, const TPortMap& map,
                        const TInventory::LinkMaker& make_link, platform::Event& close,
                        TJournalDatabase* db);
