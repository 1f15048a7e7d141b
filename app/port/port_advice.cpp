/*
 * Turns a port that failed to open, or went away, into one line of advice chosen by the failure's
 * kind and by whether the device is a network line or a local device. PortAdvice is the entry
 * point. It first handles a connection lost during work and returns empty when the port had no
 * failure. It then sends network lines to NetworkAdvice and local ones to the not-found, denied,
 * busy and no-UART cases, with a general line last. Paths and names from devices or the settings
 * file are escaped before they enter the text, and TAdviceFace picks the window's or the command
 * line's way of choosing a port.
 */
#include "app/port/port_advice.h"

#include <fmt/format.h>

#include "app/port/failure_advice.h"
#include "app/store/settings.h"
#include "app/text/tr.h"

#include "device/network_line.h"
#include "device/network_transport.h"
#include "device/port_map.h"
#include "log/log_escape.h"
#include "platform/port_error.h"
#include "platform/serial_ports.h"
#include "platform/socket.h"

namespace {

// For a network line: the address as it was written and what to check.
std::string NetworkAdvice(const std::string& path, platform::PortFailure failure) {
  const auto line = ParseNetworkLine(path);
  // A path that does not parse gets the accepted forms instead of advice about connecting.
  if (!line)
    return TrFormat(
        "Сетевой порт записан неверно: {}. Формы: tcp://УЗЕЛ:ПОРТ, rfc2217://УЗЕЛ:ПОРТ, "
        "mbtcp://УЗЕЛ[:ПОРТ], необязательно ?silence=МС.",
        path);
  // where joins the host and port with the path as written, for the messages that name both.
  const std::string where = HostAndPort(path) + " (" + path + ")";
  switch (failure) {
    case platform::PortFailure::kHostNotFound:
      return TrFormat("Узел {} ({}) не найден. Проверьте имя узла или укажите его IP-адрес.",
                      line->host, path);
    case platform::PortFailure::kRefused:
      return TrFormat(
          "На {} соединение не принимается. Проверьте, что сервер порта или шлюз включён и "
          "слушает порт {}, и что ни одна другая программа не занимает линию.",
          where, line->port);
    case platform::PortFailure::kTimedOut:
      return TrFormat("Узел {} не ответил за {} с. Проверьте адрес, сеть и межсетевой экран.",
                      where, kConnectTimeoutMs / 1000);
    case platform::PortFailure::kUnreachable:
      return TrFormat(
          "Сеть узла {} недоступна. Проверьте подключение компьютера к сети и адрес узла.", where);
    default:
      break;
  }
  // Any other failure kind gets a general line naming the same host and path.
  return TrFormat("Не удалось соединиться с {}. Проверьте адрес и сеть.", where);
}

// Where the user picks another port.
std::string PickAPort(TAdviceFace face) {
  return face == TAdviceFace::kWindow ? Tr("выберите номер порта по подсказке рядом с ним")
                                      : Tr("выберите порт (список портов: krt-n56-cli list-ports)");
}

// Where a port is mapped: the section and the file, with its full path, that
// this front end reads.
std::string PortsSection(TAdviceFace face) {
  const std::string file = face == TAdviceFace::kWindow ? SettingsPath() : WindowSettingsPath();
  return TrFormat("в разделе \"Ports\" файла настроек {}", Escaped(file));
}

// A port name that is not there: on a system that names its ports COMn itself
// the name is the system's, and only a "Ports" line that maps it is ours.
std::string NotFoundAdvice(const FailureFacts& where, const std::string& path, TAdviceFace face) {
  const std::string& name = where.port;
  const std::string& entry = where.port_entry;
  // A "Ports" entry led here, so the device is missing or the entry is wrong, and both remedies
  // are offered.
  if (!entry.empty())
    return TrFormat(
        "Устройство {} не найдено. Подключите адаптер или исправьте строку {} {}; или {}.", path,
        Escaped(entry), PortsSection(face), PickAPort(face));
  // With no entry, a COMn name on a system that names its ports itself is the system's own, so the
  // settings file is not suggested.
  if (platform::SystemNamesComPorts() && ComNumber(name) > 0)
    return TrFormat(
        "Порта {} в системе нет. Подключите адаптер и {}: номер порта адаптера показывает и "
        "диспетчер устройств (\"Порты (COM и LPT)\").",
        Escaped(name), PickAPort(face));
  // Otherwise the name was resolved by default, and the user may also map it in the settings file.
  return TrFormat("Устройство {} не найдено. Подключите адаптер или {}; порт можно задать и {}.",
                  path, PickAPort(face), PortsSection(face));
}

}  // namespace

std::string DeniedAdvice(const std::string& path,
                         const std::optional<platform::DeviceAccess>& access) {
  // With no access record the owner, group and mode are unknown, so joining dialout is the general
  // advice.
  if (!access)
    return TrFormat(
        "Нет доступа к {}. Добавьте пользователя в группу dialout: sudo usermod -aG dialout "
        "$USER, затем войдите в систему заново.",
        path);
  // The mode is written as four octal digits, for example 0660.
  const std::string who = TrFormat("владелец {}, группа {}, права {}", Escaped(access->owner),
                                   Escaped(access->group), fmt::format("{:04o}", access->mode));
  // Read and write for the group: its members may open it.
  if ((access->mode & 060) == 060 && access->group != "root")
    return TrFormat(
        "Нет доступа к {} ({}). Добавьте себя в группу {}: sudo usermod -aG {} $USER, затем "
        "войдите в систему заново.",
        path, who, Escaped(access->group), Escaped(access->group));
  // Here the group cannot both read and write, or the group is root. Joining the group is not
  // advised, and only the owner, a udev rule or the administrator remain.
  return TrFormat(
      "Нет доступа к {} ({}): открыть его может только {}. Нужно правило udev, дающее доступ "
      "группе dialout, или помощь администратора.",
      path, who, Escaped(access->owner));
}

std::string PortAdvice(const FailureFacts& where, TAdviceFace face) {
  using platform::PortFailure;
  const bool network = IsNetworkLine(where.device);
  // A network connection closed during work is named by its host and port before the kNone check.
  if (where.port_failure == PortFailure::kGone && network)
    return TrFormat(
        "Соединение с {} закрыто во время работы. Проверьте сервер или шлюз и повторите: "
        "соединение откроется заново.",
        Escaped(HostAndPort(where.device)));
  // A local adapter that went away is named by its device, and the text says the port name will
  // open it again.
  if (where.port_failure == PortFailure::kGone)
    return TrFormat(
        "Адаптер {} отключился во время работы. Подключите его снова и повторите: порт будет "
        "открыт заново по имени {}.",
        where.device, where.port);
  // Empty here is what FailureAdvice reads as the port not having failed, so another next step is
  // chosen.
  if (where.port_failure == PortFailure::kNone) return {};
  // The path comes from the settings file or a device's own name.
  const std::string path = Escaped(where.device);
  // Every network failure past kGone is handled by NetworkAdvice, whatever its kind.
  if (network) return NetworkAdvice(path, where.port_failure);
  switch (where.port_failure) {
    case PortFailure::kNotFound:
      return NotFoundAdvice(where, path, face);
    case PortFailure::kDenied:
      // The access record is looked up by the unescaped device path; the escaped one is only for
      // display.
      return DeniedAdvice(path, platform::DeviceAccessOf(where.device));
    case PortFailure::kBusy:
      return TrFormat("Порт {} занят другой программой. Закройте её и повторите.", path);
    case PortFailure::kNoUart:
      // The port name leads to a device that exists but has no UART behind it.
      return TrFormat(
          "За {} стоит {}, но микросхемы UART за ним нет: {} или задайте порт адаптера {}.",
          Escaped(where.port), path, PickAPort(face), PortsSection(face));
    default:
      break;
  }
  // Not a serial line, or a failure the system tells no more of.
  return TrFormat("Порт {} не открылся как порт датчика: {} или задайте порт адаптера {}.", path,
                  PickAPort(face), PortsSection(face));
}
