#pragma once
// The sections of the settings file that configure the link: "Ports" (which
// device a COM number names) and "Line" (the serial line as it really is).
// Missing or invalid values read as the defaults; nothing here fails.

#include <cstdint>
#include <optional>
#include <string>

#include "app/store/ini_file.h"
#include "device/modbus.h"
#include "device/port_map.h"

// Section "Ports": COMn=device path.
TPortMap ReadPortMap(const TIniFile& ini);

// Section "Line": the serial line as it really is.
struct TLineSettings {
  // "RestartBudgetMs": how long the production line waits for a sensor that
  // restarts slowly; invalid or negative values read as the default.
  uint32_t restart_budget_ms = 30000;
  // "Echo": auto, on or off, as TEchoMode; anything else reads as auto.
  TEchoMode echo = TEchoMode::kAuto;
};
// The value of "Echo" and of the option --echo; nullopt for any other word.
std::optional<TEchoMode> EchoModeNamed(const std::string& name);
TLineSettings ReadLineSettings(const TIniFile& ini);

// Everything a link is made from, read once: every link of a run (the CLI's,
// a window's, its monitor's) is made from one of these by MakeLink.
struct TLinkSetup {
  TPortMap port_map;  // all set: every name opens that device (demo mode)
  TLineSettings line;
};
TLinkSetup ReadLinkSetup(const TIniFile& ini, const std::string& all_ports = {});
