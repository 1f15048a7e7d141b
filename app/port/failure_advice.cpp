#include "app/port/failure_advice.h"

#include <fmt/format.h>

#include "device/modbus.h"
#include "log/log_escape.h"

namespace {

struct TStepText {
  TNextStep step;
  const char* window;
  const char* cli;  // nullptr: the window's words fit the command line too
};

// {address}: the address asked; {new}: the address "Пуск" sent; {port}: the port's name.
const TStepText kSteps[] = {
    {TNextStep::kAdapter,
     "Адаптер не принял или не передал данные. Отключите его, подключите снова и повторите.",
     nullptr},
    {TNextStep::kSeveralSensors,
     "Похоже, ответили сразу несколько датчиков (по адресу 0 отвечает каждый). Оставьте на линии "
     "один датчик и повторите.",
     nullptr},
    {TNextStep::kNoiseOrWiring,
     "Ответ пришёл искажённым. Проверьте провода A и B, их экран и соединения, и что другой "
     "датчик с тем же адресом не отвечает вместе с этим.",
     nullptr},
    {TNextStep::kFirmware,
     "Датчик отказался выполнить запрос: вероятно, его прошивка этот регистр не поддерживает. "
     "Узнайте версию кнопкой \"Версия\".",
     "Датчик отказался выполнить запрос: вероятно, его прошивка этот регистр не поддерживает. "
     "Узнайте версию: krt-n56-cli --port {port} --addr {address} read-ver."},
    {TNextStep::kReadAddressAtZero,
     "Новый адрес {new} уже отправлен датчику, и датчик мог его принять. Прочтите его адрес "
     "кнопкой \"Адрес\" со снятым флажком \"Использовать адрес\" (адрес 0).",
     "Новый адрес {new} уже отправлен датчику, и датчик мог его принять. Прочтите его адрес по "
     "адресу 0: krt-n56-cli --port {port} read-addr."},
};

// The no-answer step: what to check, and address 0 unless it was asked already.
std::string NoAnswerText(TAdviceFace face, uint8_t address) {
  const bool window = face == TAdviceFace::kWindow;
  std::string text = window ? "Датчик не ответил. Проверьте питание датчика, провода A и B и что "
                              "выбран порт адаптера (подсказка рядом с номером порта)."
                            : "Датчик не ответил. Проверьте питание датчика, провода A и B и что "
                              "--port называет порт адаптера (список: krt-n56-cli list-ports).";
  if (address == 0) return text;
  return text + (window ? " По адресу 0 отвечает любой датчик, один на линии: снимите флажок "
                          "\"Использовать адрес\"."
                        : " По адресу 0 отвечает любой датчик, один на линии: --addr 0.");
}

}  // namespace

std::string PortWithDevice(const TModbus& link) {
  const std::string& name = link.GetPortName();
  const std::string device = link.GetPortMap().Resolve(name);
  if (device.empty() || device == name) return Escaped(name);
  return Escaped(name) + " (" + Escaped(device) + ")";
}

TNextStep NextStepOf(FailureKind kind, uint8_t address, const TFailureScene& scene,
                     bool port_failed) {
  // Whatever ended it, the sensor may answer at the new address now.
  if (scene.sent_address) return TNextStep::kReadAddressAtZero;
  if (port_failed) return TNextStep::kPort;
  switch (kind) {
    case FailureKind::kReadTimeout:
      return TNextStep::kNoAnswer;
    case FailureKind::kBadReply:
      // Every sensor answers address 0; a scan asks addresses several may share.
      return address == 0 || scene.scan ? TNextStep::kSeveralSensors : TNextStep::kNoiseOrWiring;
    case FailureKind::kSensorException:
      return TNextStep::kFirmware;
    case FailureKind::kWriteTimeout:
    case FailureKind::kOs:
    case FailureKind::kDisconnected:
      return TNextStep::kAdapter;
    case FailureKind::kStopped:
    case FailureKind::kUsage:
    case FailureKind::kFile:
    case FailureKind::kOther:
      break;
  }
  return TNextStep::kNone;
}

std::string FailureAdvice(const TModbus& link, FailureKind kind, const TFailureScene& scene,
                          const std::string& device) {
  const std::string port_advice = PortAdvice(link, scene.face);
  const uint8_t address = link.GetAddress();
  const std::string port = device.empty()
                               ? PortWithDevice(link)
                               : Escaped(link.GetPortName()) + " (" + Escaped(device) + ")";
  std::string text = "Порт " + port + ", адрес " + std::to_string(address) + ".";
  const TNextStep step = NextStepOf(kind, address, scene, !port_advice.empty());
  switch (step) {
    case TNextStep::kNone:
      return text;
    case TNextStep::kPort:
      return text + " " + port_advice;
    case TNextStep::kNoAnswer:
      return text + " " + NoAnswerText(scene.face, address);
    default:
      break;
  }
  for (const TStepText& row : kSteps) {
    if (row.step != step) continue;
    const char* words = scene.face == TAdviceFace::kCli && row.cli ? row.cli : row.window;
    return text + " " +
           fmt::format(fmt::runtime(words), fmt::arg("address", address),
                       fmt::arg("new", scene.sent_address.value_or(0)),
                       fmt::arg("port", Escaped(link.GetPortName())));
  }
  return text;
}
