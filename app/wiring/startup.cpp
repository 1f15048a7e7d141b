#include "app/wiring/startup.h"

#include "app/port/link_settings.h"
#include "app/store/settings.h"
#include "device/modbus.h"
#include "log/log.h"

void StartDebugLog() {
  Log->SetLevel(llDebug);
}

std::unique_ptr<TModbus> MakeLink(const std::string& settings_path, const std::string& all_ports,
                                  std::string* warning) {
  const TIniFile ini(settings_path);
  const std::string problem = SettingsReadProblem(ini);
  if (!problem.empty()) Log->Write(problem, llError);
  if (warning) *warning = problem;
  return MakeLink(ini, all_ports);
}

std::unique_ptr<TModbus> MakeLink(const TIniFile& ini, const std::string& all_ports) {
  const TLogLimits limits = ReadLogLimits(ini);
  Log->SetRotation(limits.max_file_size, limits.max_archives);

  auto link = std::make_unique<TModbus>();
  link->SetParity(0);
  TPortMap map = ReadPortMap(ini);
  map.all = all_ports;
  link->SetPortMap(std::move(map));
  link->SetEcho(ReadLineSettings(ini).echo);
  return link;
}
