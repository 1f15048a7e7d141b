/*
 * Carries out the start-up steps: the run's language, debug logging and the links. Each MakeLink
 * builds on the next: the path overload reads the file and calls the TIniFile overload, which
 * applies the log rotation limits before handing ReadLinkSetup's result to the TLinkSetup
 * overload.
 */
#include "app/wiring/startup.h"

#include "app/port/link_settings.h"
#include "app/store/settings.h"
#include "device/modbus.h"
#include "log/log.h"
#include "platform/ui_language.h"

TLanguageChoice ChooseLanguage(std::vector<std::string>& args, const std::string& settings_path) {
  const std::optional<std::string> option = TakeLanguageOption(args);
  return ApplyLanguage(option, ReadLanguage(TIniFile(settings_path)), platform::SystemLanguage());
}

void StartDebugLog() {
  Log->SetLevel(llDebug);
}

std::unique_ptr<TModbus> MakeLink(const std::string& settings_path, const std::string& all_ports,
                                  std::string* warning) {
  const TIniFile ini(settings_path);
  const std::string problem = SettingsReadProblem(ini);
  // The problem is logged only when there is one, but warning is overwritten on every call, with
  // what SettingsReadProblem gives when passed true, even if that is empty.
  if (!problem.empty()) Log->Write(problem, llError);
  if (warning) *warning = SettingsReadProblem(ini, true);
  return MakeLink(ini, all_ports);
}

void UseLogLimits(const TIniFile& ini) {
  const TLogLimits limits = ReadLogLimits(ini);
  Log->SetRotation(limits.max_file_size, limits.max_archives);
}

std::unique_ptr<TModbus> MakeLink(const TIniFile& ini, const std::string& all_ports) {
  // Log rotation is reset from the settings on every call, as a side effect of making a link.
  UseLogLimits(ini);
  return MakeLink(ReadLinkSetup(ini, all_ports));
}

std::unique_ptr<TModbus> MakeLink(const TLinkSetup& setup) {
  auto link = std::make_unique<TModbus>();
  link->SetParity(0);
  link->SetPortMap(setup.port_map);
  link->SetEcho(setup.line.echo);
  return link;
}
