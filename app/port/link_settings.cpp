/*
 * Reads the link's settings from the settings file. ReadLinkSetup joins the "Ports" map and the
 * "Line" settings, then sets the port map's all field to the name given for every port; any
 * missing or unusable value leaves its default in place.
 */
#include "app/port/link_settings.h"

TPortMap ReadPortMap(const TIniFile& ini) {
  TPortMap map;
  for (auto& [key, value] : ini.ReadSection("Ports")) {
    // A key with an empty value maps nothing and is skipped.
    if (value.empty()) continue;
    std::string name = key;
    // Keys are upper-cased in ASCII, so "com3" and "COM3" are one name.
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    map.entries.emplace(std::move(name), value);  // the first entry of a name wins
  }
  return map;
}

TLineSettings ReadLineSettings(const TIniFile& ini) {
  TLineSettings settings;
  // -1 stands for a missing value, and any negative value keeps the field's default of 30000.
  const int32_t budget = ini.ReadInteger("Line", "RestartBudgetMs", -1);
  if (budget >= 0) settings.restart_budget_ms = static_cast<uint32_t>(budget);
  // An unknown word gives nullopt, and echo keeps kAuto.
  if (const auto echo = EchoModeNamed(ini.ReadString("Line", "Echo").value_or("auto")))
    settings.echo = *echo;
  return settings;
}

TLinkSetup ReadLinkSetup(const TIniFile& ini, const std::string& all_ports) {
  TLinkSetup setup{ReadPortMap(ini), ReadLineSettings(ini)};
  setup.port_map.all = all_ports;
  return setup;
}

std::optional<TEchoMode> EchoModeNamed(const std::string& name) {
  static constexpr struct {
    const char* name;
    TEchoMode mode;
  } kModes[] = {{"auto", TEchoMode::kAuto}, {"on", TEchoMode::kOn}, {"off", TEchoMode::kOff}};
  for (const auto& m : kModes)
    if (name == m.name) return m.mode;
  return std::nullopt;
}
