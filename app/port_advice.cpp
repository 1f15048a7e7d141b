/*
 * Turns the link's state after a port failure into one piece of advice for the user: a port lost
 * during work comes first, otherwise the open error's kind picks the text. An empty string means
 * there is no advice, either because there was no error or because its kind has no advice.
 */
#include "app/port_advice.h"

#include "device/modbus.h"
#include "log/log_escape.h"
#include "platform/port_error.h"

std::string PortAdvice(const TModbus& link) {
  // A lost port is checked before the open error, so its advice wins even when an open error is
  // also set.
  if (link.GetPortLost())
    return "Адаптер " + link.GetDevicePath() +
           " отключился во время работы. Подключите его снова и повторите: порт будет открыт "
           "заново по имени " +
           link.GetPortName() + ".";
  if (link.GetOpenError() == 0) return {};
  // The path comes from the settings file or a device's own name.
  const std::string path = Escaped(link.GetDevicePath());
  // The system's error code is mapped to a failure kind, so that each platform's codes lead to the
  // same advice.
  switch (platform::PortFailureOf(link.GetOpenError())) {
    case platform::PortFailure::kNotFound:
      return "Устройство " + path +
             " не найдено. Подключите адаптер и проверьте раздел \"Ports\" файла настроек "
             "(список портов: krt-n56-cli list-ports).";
    case platform::PortFailure::kDenied:
      return "Нет доступа к " + path +
             ". Добавьте пользователя в группу dialout: sudo usermod -aG dialout $USER, "
             "затем войдите в систему заново.";
    case platform::PortFailure::kBusy:
      return "Порт " + path + " занят другой программой. Закройте её и повторите.";
    case platform::PortFailure::kNoUart:
      // The COM name and the device it opened are both shown, because here the name reached a
      // device that is no serial port.
      return "За " + Escaped(link.GetPortName()) + " стоит " + path +
             ", но микросхемы UART за ним нет. Выберите порт адаптера (список портов: "
             "krt-n56-cli list-ports) или задайте его в разделе \"Ports\" файла настроек.";
    // This kind has no specific advice, so it falls through to the empty result.
    case platform::PortFailure::kOther:
      break;
  }
  return {};
}
