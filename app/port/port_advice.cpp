#include "app/port/port_advice.h"

#include <fmt/format.h>

#include "app/port/failure_advice.h"
#include "app/store/settings.h"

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
  if (!line)
    return "Сетевой порт записан неверно: " + path +
           ". Формы: tcp://УЗЕЛ:ПОРТ, rfc2217://УЗЕЛ:ПОРТ, mbtcp://УЗЕЛ[:ПОРТ], "
           "необязательно ?silence=МС.";
  const std::string where = HostAndPort(path) + " (" + path + ")";
  switch (failure) {
    case platform::PortFailure::kHostNotFound:
      return "Узел " + line->host + " (" + path +
             ") не найден. Проверьте имя узла или укажите его IP-адрес.";
    case platform::PortFailure::kRefused:
      return "На " + where +
             " соединение не принимается. Проверьте, что сервер порта или шлюз включён и "
             "слушает порт " +
             std::to_string(line->port) + ", и что ни одна другая программа не занимает линию.";
    case platform::PortFailure::kTimedOut:
      return "Узел " + where + " не ответил за " + std::to_string(kConnectTimeoutMs / 1000) +
             " с. Проверьте адрес, сеть и межсетевой экран.";
    case platform::PortFailure::kUnreachable:
      return "Сеть узла " + where +
             " недоступна. Проверьте подключение компьютера к сети и адрес узла.";
    default:
      break;
  }
  return "Не удалось соединиться с " + where + ". Проверьте адрес и сеть.";
}

// Where the user picks another port.
std::string PickAPort(TAdviceFace face) {
  return face == TAdviceFace::kWindow ? "выберите номер порта по подсказке рядом с ним"
                                      : "выберите порт (список портов: krt-n56-cli list-ports)";
}

// Where a port is mapped: the section and the file, with its full path, that
// this front end reads.
std::string PortsSection(TAdviceFace face) {
  const std::string file = face == TAdviceFace::kWindow ? SettingsPath() : WindowSettingsPath();
  return "в разделе \"Ports\" файла настроек " + Escaped(file);
}

// A port name that is not there: on a system that names its ports COMn itself
// the name is the system's, and only a "Ports" line that maps it is ours.
std::string NotFoundAdvice(const FailureFacts& where, const std::string& path, TAdviceFace face) {
  const std::string& name = where.port;
  const std::string& entry = where.port_entry;
  if (!entry.empty())
    return "Устройство " + path + " не найдено. Подключите адаптер или исправьте строку " +
           Escaped(entry) + " " + PortsSection(face) + "; или " + PickAPort(face) + ".";
  if (platform::SystemNamesComPorts() && ComNumber(name) > 0)
    return "Порта " + Escaped(name) + " в системе нет. Подключите адаптер и " + PickAPort(face) +
           ": номер порта адаптера показывает и диспетчер устройств (\"Порты (COM и LPT)\").";
  return "Устройство " + path + " не найдено. Подключите адаптер или " + PickAPort(face) +
         "; порт можно задать и " + PortsSection(face) + ".";
}

}  // namespace

std::string DeniedAdvice(const std::string& path,
                         const std::optional<platform::DeviceAccess>& access) {
  if (!access)
    return "Нет доступа к " + path +
           ". Добавьте пользователя в группу dialout: sudo usermod -aG dialout $USER, "
           "затем войдите в систему заново.";
  const std::string who = fmt::format("владелец {}, группа {}, права {:04o}",
                                      Escaped(access->owner), Escaped(access->group), access->mode);
  // Read and write for the group: its members may open it.
  if ((access->mode & 060) == 060 && access->group != "root")
    return "Нет доступа к " + path + " (" + who + "). Добавьте себя в группу " +
           Escaped(access->group) + ": sudo usermod -aG " + Escaped(access->group) +
           " $USER, затем войдите в систему заново.";
  return "Нет доступа к " + path + " (" + who + "): открыть его может только " +
         Escaped(access->owner) +
         ". Нужно правило udev, дающее доступ группе dialout, или помощь администратора.";
}

std::string PortAdvice(const FailureFacts& where, TAdviceFace face) {
  using platform::PortFailure;
  const bool network = IsNetworkLine(where.device);
  if (where.port_failure == PortFailure::kGone && network)
    return "Соединение с " + Escaped(HostAndPort(where.device)) +
           " закрыто во время работы. Проверьте сервер или шлюз и повторите: соединение "
           "откроется заново.";
  if (where.port_failure == PortFailure::kGone)
    return "Адаптер " + where.device +
           " отключился во время работы. Подключите его снова и повторите: порт будет открыт "
           "заново по имени " +
           where.port + ".";
  if (where.port_failure == PortFailure::kNone) return {};
  // The path comes from the settings file or a device's own name.
  const std::string path = Escaped(where.device);
  if (network) return NetworkAdvice(path, where.port_failure);
  switch (where.port_failure) {
    case PortFailure::kNotFound:
      return NotFoundAdvice(where, path, face);
    case PortFailure::kDenied:
      return DeniedAdvice(path, platform::DeviceAccessOf(where.device));
    case PortFailure::kBusy:
      return "Порт " + path + " занят другой программой. Закройте её и повторите.";
    case PortFailure::kNoUart:
      return "За " + Escaped(where.port) + " стоит " + path +
             ", но микросхемы UART за ним нет: " + PickAPort(face) + " или задайте порт адаптера " +
             PortsSection(face) + ".";
    default:
      break;
  }
  // Not a serial line, or a failure the system tells no more of.
  return "Порт " + path + " не открылся как порт датчика: " + PickAPort(face) +
         " или задайте порт адаптера " + PortsSection(face) + ".";
}
