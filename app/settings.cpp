/*
 * Locates the settings files beside the executable and reads from them the window's choices, the
 * "Ports" map and the log limits. Saving writes only the window's keys back and refuses to
 * overwrite a file that exists but could not be read. Failures to save are logged, not raised.
 */
#include "app/settings.h"

#include "log/log.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "platform/os_error.h"

namespace {

const char kSetup[] = "Setup";

}  // namespace

std::string SettingsPath() {
  // The settings file takes the executable's path with its extension changed to ".ini", so each
  // executable reads a file of its own name.
  return platform::ChangeExtension(platform::ExecutablePath(), ".ini");
}

std::string WindowSettingsPath() {
  return platform::ExecutableDir() + "krt-n56-setup.ini";
}

TWindowSettings ReadWindowSettings(const TIniFile& ini) {
  TWindowSettings settings;
  // Each read passes the default field as the fallback, so a missing or unreadable key keeps the
  // struct's default.
  settings.port = ini.ReadInteger(kSetup, "ComPort", settings.port);
  settings.address = ini.ReadInteger(kSetup, "Addr", settings.address);
  settings.use_address = ini.ReadBool(kSetup, "UseAddr", settings.use_address);
  settings.auto_increment = ini.ReadBool(kSetup, "AutoIncrement", settings.auto_increment);
  return settings;
}

void SaveWindowSettings(const std::string& path, const TWindowSettings& settings) {
  TIniFile ini(path);
  // Writing over a file that exists but could not be read would lose what it holds.
  if (!ini.Loaded() && platform::FileExists(path)) {
    Log->Write("Настройки не сохранены, файл не читается: " + path, llError);
    return;
  }
  ini.WriteInteger(kSetup, "ComPort", settings.port);
  ini.WriteInteger(kSetup, "Addr", settings.address);
  ini.WriteBool(kSetup, "UseAddr", settings.use_address);
  // A failed save is only logged, with the system's error text; the caller is not told.
  if (!ini.Save())
    Log->Write(
        "Настройки не сохранены: " + path + ": " + platform::ErrorText(platform::LastError()),
        llError);
}

TPortMap ReadPortMap(const TIniFile& ini) {
  TPortMap map;
  for (auto& [key, value] : ini.ReadSection("Ports")) {
    // An empty value is skipped, so a line such as "COM3=" leaves COM3 as if it had no line.
    if (value.empty()) continue;
    std::string name = key;
    // Only ASCII letters are upper-cased, so "com2" and "COM2" become the same key.
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // emplace does not replace an existing key: of two lines that differ only in case, the first
    // one ReadSection yields is kept.
    map.entries.emplace(std::move(name), value);  // the first entry of a name wins
  }
  return map;
}

TLogLimits ReadLogLimits(const TIniFile& ini) {
  TLogLimits limits;
  // A missing key gives 0 for both limits.
  limits.max_file_size = ini.ReadUInt64("Log", "MaxFileSize", 0);
  limits.max_archives = ini.ReadInteger("Log", "MaxArchives", 0);
  // A negative count of archives is clamped to 0.
  if (limits.max_archives < 0) limits.max_archives = 0;
  return limits;
}
