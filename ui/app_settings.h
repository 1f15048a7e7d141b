#pragma once
// The settings file beside the executables and the parts of it that the window
// and the command line share.

#include <cstdint>
#include <string>

#include "device/port_map.h"
#include "ui/ini_file.h"

// "<dir of the executable>/krt-n56-setup.ini": the window's file, read by the command line too.
std::string SettingsPath();

// Section "Ports": COMn=device path.
TPortMap ReadPortMap(const TIniFile& ini);

struct TLogLimits {
  uint64_t max_file_size = 0;  // "MaxFileSize", bytes
  int32_t max_archives = 0;    // "MaxArchives"
};
// Section "Log"; missing or invalid values read as 0.
TLogLimits ReadLogLimits(const TIniFile& ini);
