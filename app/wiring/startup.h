#pragma once
// What both front ends do as they start, in this order.

#include <memory>
#include <string>
#include <vector>

#include "app/text/language.h"

class TIniFile;
class TModbus;
struct TLinkSetup;

// Chooses the language of the run before anything is said: --lang, taken
// out of args, else "Language" of section "Setup" in the settings file at
// settings_path, else the system's.
TLanguageChoice ChooseLanguage(std::vector<std::string>& args, const std::string& settings_path);

// Logs at llDebug from here to the end of the run; the change is logged.
void StartDebugLog();

// The rotation limits of the section "Log" of ini, applied to Log.
void UseLogLimits(const TIniFile& ini);

// Reads the settings file at settings_path (never written here), applies the
// rotation limits of its section "Log" to Log and makes the run's link: no
// parity, the port map of section "Ports", the echo of section "Line", port
// closed. all_ports, when set,
// is the device every port name opens (the simulated sensor of demo mode).
// A file that exists but cannot be read is logged at llError, and its
// SettingsReadProblem left in warning when given.
std::unique_ptr<TModbus> MakeLink(const std::string& settings_path,
                                  const std::string& all_ports = {},
                                  std::string* warning = nullptr);
// The same from a settings file already read; its problems are the caller's.
std::unique_ptr<TModbus> MakeLink(const TIniFile& ini, const std::string& all_ports = {});
// A link as setup says (no parity, its port map and echo), port closed: the
// one way every link of a run is made.
std::unique_ptr<TModbus> MakeLink(const TLinkSetup& setup);
