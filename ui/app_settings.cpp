/*
 * Places the settings file beside the executable and reads its "Ports" and "Log" sections into a
 * port map and log limits.
 */
#include "ui/app_settings.h"

#include "platform/exe_path.h"

std::string SettingsPath() {
  return platform::ExecutableDir() + "krt-n56-setup.ini";
}

TPortMap ReadPortMap(const TIniFile& ini) {
  TPortMap map;
  for (auto& [key, value] : ini.ReadSection("Ports")) {
    // Keys with empty values add no entry.
    if (value.empty()) continue;
    std::string name = key;
    // Only ASCII letters are upper-cased, so "com3" and "COM3" name the same port.
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    map.entries.emplace(std::move(name), value);  // the first entry of a name wins
  }
  return map;
}

TLogLimits ReadLogLimits(const TIniFile& ini) {
  TLogLimits limits;
  limits.max_file_size = ini.ReadUInt64("Log", "MaxFileSize", 0);
  limits.max_archives = ini.ReadInteger("Log", "MaxArchives", 0);
  // A negative archive count reads as 0.
  if (limits.max_archives < 0) limits.max_archives = 0;
  return limits;
}
