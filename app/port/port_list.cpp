/*
 * Builds the list of ports shown to the user. It adds one TPortLine for each COM name mapped in
 * "Ports", each default COM name, and each system COM name where the system names its own. It then
 * adds each default device that no COM name reached. Each line carries the name, the resolved
 * path, its "Ports" entry, and the device's state and details; network lines are not probed.
 * PortLineText renders a line as tab-separated columns, PortHint renders it as two lines for the
 * window, and InventoryLines keeps one name or path for each line that is present or networked.
 */
#include "app/port/port_list.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "device/network_line.h"
#include "log/log_escape.h"

namespace {

using platform::SerialDeviceState;

TPortLine LineOf(const TPortMap& map, std::string name, std::string path, std::string entry) {
  // Network lines are not probed: they carry kMissing and no info, and What tells them apart by
  // the path alone.
  if (IsNetworkLine(path))
    return {std::move(name), std::move(path), std::move(entry), SerialDeviceState::kMissing,
            std::nullopt};
  const SerialDeviceState state = platform::CheckSerialDevice(path, map.roots);
  // info may be absent for a present device, and What then calls it a terminal.
  auto info = platform::DescribeSerialDevice(path, map.roots);
  return {std::move(name), std::move(path), std::move(entry), state, std::move(info)};
}

// Names and descriptions come from devices and the settings file: escaped, so
// none can add a column, a line or a terminal sequence.
std::string OrDash(const std::string& text) {
  // An empty field shows as a dash, so every tab-separated column keeps a value.
  return text.empty() ? "-" : Escaped(text);
}

// text as the code writes it (the log's words) or, shown, in the user's language.
std::string Said(bool shown, const char* text) {
  // The log keeps the untranslated source words; shown text goes through the catalogue.
  return shown ? Tr(text) : text;
}

// What stands behind the line's path, in words: the log's, or the user's when
// shown.
std::string What(const TPortLine& line, bool shown = true) {
  if (IsNetworkLine(line.path)) return Said(shown, N_("сетевая линия"));
  switch (line.state) {
    case SerialDeviceState::kMissing:
      return Said(shown, N_("устройства нет"));
    case SerialDeviceState::kNotSerial:
      return Said(shown, N_("не последовательный порт: микросхемы UART за ним нет"));
    case SerialDeviceState::kPresent:
      break;
  }
  if (!line.info) return Said(shown, N_("терминал"));
  // A port the system knows only by its driver ("serial8250") says so.
  const platform::SerialPortInfo& info = *line.info;
  // An empty description falls back to a generic serial port, and a description equal to the
  // driver's name is shown as that driver.
  const std::string description =
      info.description.empty() ? Said(shown, N_("последовательный порт"))
      : info.description == info.driver
          ? platform::FormatShown(shown, N_("драйвер {}"), Escaped(info.driver))
          : Escaped(info.description);
  // The latency timer is appended only when the device reports one.
  if (info.latency_timer_ms.empty()) return description;
  return platform::FormatShown(shown, N_("{}, таймер задержки {} мс"), description,
                               Escaped(info.latency_timer_ms));
}

std::string Source(const TPortLine& line, bool shown = true) {
  if (!line.entry.empty())
    return platform::FormatShown(shown, N_("строка раздела \"Ports\": {}"), Escaped(line.entry));
  // With no entry, a nameless line is a device no COM name reached, and a named one was resolved
  // by default.
  return line.name.empty() ? Said(shown, N_("имя COM не назначено"))
                           : Said(shown, N_("по умолчанию"));
}

}  // namespace

TPortLine DescribePort(const TPortMap& map, int n) {
  const std::string name = PortNameOf(n);
  // key is the entry the name matched, or empty when there is none; the source column then shows
  // it as key=value.
  const std::string key = map.EntryOf(name);
  return LineOf(map, name, map.Resolve(name),
                key.empty() ? std::string() : key + "=" + map.entries.at(key));
}

std::vector<TPortLine> ListPortLines(const TPortMap& map) {
  std::vector<TPortLine> lines;
  std::vector<std::string> reached;  // the devices a COM name leads to
  const auto note = [&](TPortLine line) {
    if (line.info) reached.push_back(line.info->device);
    lines.push_back(std::move(line));
  };
  std::vector<std::pair<int, std::string>> entries;
  // Only keys that are COM names are listed, sorted by number, so COM10 follows COM9 rather than
  // COM1.
  for (const auto& [key, path] : map.entries)
    if (ComNumber(key) > 0) entries.emplace_back(ComNumber(key), key);
  std::sort(entries.begin(), entries.end());
  for (const auto& [n, key] : entries) note(DescribePort(map, n));
  const auto defaults = platform::DefaultComPorts(map.roots);
  // Default COM names are numbered from 1 in DefaultComPorts' order; names already mapped in
  // "Ports" were listed above.
  for (size_t i = 0; i < defaults.size(); ++i) {
    const std::string name = PortNameOf(static_cast<int>(i + 1));
    if (map.EntryOf(name).empty()) note(DescribePort(map, static_cast<int>(i + 1)));
  }
  // Where the system names its ports COMn itself, each of its names is one.
  if (platform::SystemNamesComPorts()) {
    for (const platform::SerialPortInfo& port : platform::ListSerialPorts(map.roots)) {
      const int n = ComNumber(port.com_name);
      // A system COM name mapped in "Ports" was already listed with the entries.
      if (n > 0 && map.EntryOf(port.com_name).empty()) note(DescribePort(map, n));
    }
  }
  // Default devices that no listed line reached are added without a name, under their by-id path
  // when they have one.
  for (const platform::SerialPortInfo& port : defaults) {
    if (std::find(reached.begin(), reached.end(), port.device) != reached.end()) continue;
    lines.push_back(LineOf(map, "", port.by_id.empty() ? port.device : port.by_id, ""));
  }
  return lines;
}

std::string PortLineText(const TPortLine& line) {
  // A line without info renders its device columns empty, shown as dashes.
  const platform::SerialPortInfo info = line.info.value_or(platform::SerialPortInfo{});
  // USB ids are written as vendor:product, or left empty when the vendor is unknown.
  const std::string usb = info.usb_vendor.empty() ? "" : info.usb_vendor + ":" + info.usb_product;
  return fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}", OrDash(line.name),
                     OrDash(line.info ? info.device : line.path), OrDash(info.by_id), OrDash(usb),
                     OrDash(info.usb_serial), What(line), Source(line));
}

std::string PortHint(const TPortLine& line, bool shown) {
  // The device comes from info when the port was probed, and from the path otherwise.
  const std::string device = line.info ? line.info->device : line.path;
  std::string first = Escaped(line.name) + ": " + Escaped(device);
  // The by-id path is added only when it differs from the device.
  if (line.info && !line.info->by_id.empty() && line.info->by_id != device)
    first += " (" + Escaped(line.info->by_id) + ")";
  return first + "\n" + What(line, shown) + "; " + Source(line, shown);
}

std::vector<std::string> InventoryLines(const TPortMap& map) {
  std::vector<std::string> lines;
  for (const TPortLine& line : ListPortLines(map)) {
    // Missing local devices are left out, while network lines stay even though they carry
    // kMissing.
    if (line.state == platform::SerialDeviceState::kMissing && !IsNetworkLine(line.path)) continue;
    // A nameless line is listed by its path.
    lines.push_back(line.name.empty() ? line.path : line.name);
  }
  return lines;
}
