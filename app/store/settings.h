#pragma once
// The settings file beside the executables: the window's section "Setup" and
// the section both front ends read, "Log". The sections that configure the
// link are read by app/port/link_settings.h.

#include <cstdint>
#include <string>

#include "app/store/ini_file.h"

// The running program's own file: its name with the extension ".ini", so a
// window copied as "sensor" keeps its settings in "sensor.ini". Beside the
// executable when the file is there or that folder can be written, else in
// the user's settings folder (platform::UserConfigDir).
std::string SettingsPath();

// The window's file as installed, "krt-n56-setup.ini", found the same way:
// the command line reads its sections "Ports" and "Log".
std::string WindowSettingsPath();

// What keeps the file from being read: a text, or empty when it was read or
// does not exist. Its values are then the defaults. In the log's words, or
// translated when shown to the user.
std::string SettingsReadProblem(const TIniFile& ini, bool shown = false);

// Section "Setup": the window's controls from one run to the next.
struct TWindowSettings {
  int32_t port = 1;          // "ComPort"
  int32_t address = 0;       // "Addr"
  bool use_address = false;  // "UseAddr"
  // "AutoIncrement": raise the address by one after a "Пуск" whose read-back
  // answered, for the next sensor. Read only; set by hand in the file.
  bool auto_increment = false;
  // "SaveDir": where the window's save dialogs start, the folder of the last
  // file saved; empty for the user's documents folder.
  std::string save_dir;
};
// Missing or invalid values read as the defaults above.
TWindowSettings ReadWindowSettings(const TIniFile& ini);
// Replaces the three values and "SaveDir" (when not empty) in the file at path and leaves
// everything else in it as it was. A file that exists but cannot be read is left alone; that and a
// failure to write are logged at llError, never raised.
void SaveWindowSettings(const std::string& path, const TWindowSettings& settings);

struct TLogLimits {
  uint64_t max_file_size = 0;  // "MaxFileSize", bytes
  int32_t max_archives = 0;    // "MaxArchives"
};
// Section "Log"; missing or invalid values read as 0.
TLogLimits ReadLogLimits(const TIniFile& ini);

// Section "Setup", "Language": the language the faces speak ("ru", "en"),
// ahead of the system's; empty when not set.
std::string ReadLanguage(const TIniFile& ini);

// Section "Journal", "Database": the shared database's connection string as
// libpq takes it (a URI or key=value pairs); empty when the journal is local only.
std::string ReadJournalDatabase(const TIniFile& ini);
