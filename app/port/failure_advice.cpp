#include "app/port/failure_advice.h"

#include <fmt/format.h>

#include "app/text/tr.h"
#include "device/modbus.h"
#include "device/network_line.h"
#include "log/log_escape.h"

namespace {

// The lines a row of kSteps speaks to.
enum : unsigned {
  kSerialLine = 1u << static_cast<unsigned>(TLineKind::kSerial),
  kRawTcpLine = 1u << static_cast<unsigned>(TLineKind::kRawTcp),
  kRfc2217Line = 1u << static_cast<unsigned>(TLineKind::kRfc2217),
  kGatewayLine = 1u << static_cast<unsigned>(TLineKind::kModbusTcp),
  kServerLine = kRawTcpLine | kRfc2217Line,  // a device server: the RTU bytes over the network
  kAnyLine = kSerialLine | kServerLine | kGatewayLine,
};

struct TStepText {
  TNextStep step;
  unsigned lines;
  const char* window;
  const char* cli;  // nullptr: the window's words fit the command line too
};

// {address}: the address asked; {new}: the address "Пуск" sent; {port}: the
// port's name; {server}: a network line's host and port; {mode}: the mode its
// port must be in. A network line never hears of USB adapters, A/B wires or
// list-ports: what the user can reach there is the server or the gateway.
const TStepText kSteps[] = {
    {TNextStep::kAdapter, kSerialLine,
     N_("Адаптер не принял или не передал данные. Отключите его, подключите снова и повторите."),
     nullptr},
    {TNextStep::kAdapter, kServerLine | kGatewayLine,
     N_("Соединение с {server} прервано или данные не приняты. Проверьте, что сервер порта или "
        "шлюз включён и доступен по сети, и повторите: соединение откроется заново."),
     nullptr},
    {TNextStep::kNoAnswer, kSerialLine,
     N_("Датчик не ответил. Проверьте питание датчика, провода A и B и что выбран порт адаптера "
        "(подсказка рядом с номером порта)."),
     N_("Датчик не ответил. Проверьте питание датчика, провода A и B и что --port называет порт "
        "адаптера (список: krt-n56-cli list-ports).")},
    {TNextStep::kNoAnswer, kServerLine,
     N_("Датчик не ответил через сервер порта {server}. Проверьте, что его порт работает в режиме "
        "{mode} с линией 9600 8N1 без управления потоком и что датчик подключён к нему и включён."),
     nullptr},
    {TNextStep::kNoAnswer, kGatewayLine,
     N_("Шлюз {server} не передал ответа датчика: он молчит или отвечает исключением 0x0B "
        "(«устройство не ответило»). Проверьте, что шлюз работает как Modbus TCP → RTU с линией "
        "9600 8N1, что его собственный тайм-аут ответа меньше 200 мс и что датчик подключён к нему "
        "и включён."),
     nullptr},
    {TNextStep::kSeveralSensors, kSerialLine | kServerLine,
     N_("Похоже, ответили сразу несколько датчиков (по адресу 0 отвечает каждый). Оставьте на "
        "линии "
        "один датчик и повторите."),
     nullptr},
    {TNextStep::kSeveralSensors, kGatewayLine,
     N_("Шлюз {server} передал искажённый ответ: похоже, ответили сразу несколько датчиков (по "
        "адресу 0 отвечает каждый). Оставьте на линии шлюза один датчик и повторите."),
     nullptr},
    {TNextStep::kNoiseOrWiring, kSerialLine,
     N_("Ответ пришёл искажённым. Проверьте провода A и B, их экран и соединения, и что другой "
        "датчик с тем же адресом не отвечает вместе с этим."),
     nullptr},
    {TNextStep::kNoiseOrWiring, kServerLine,
     N_("Ответ пришёл искажённым. Проверьте линию сервера порта {server} (9600 8N1, упаковка "
        "байтов "
        "выключена или с интервалом в несколько мс) и что другой датчик с тем же адресом не "
        "отвечает вместе с этим."),
     nullptr},
    {TNextStep::kNoiseOrWiring, kGatewayLine,
     N_("Ответ шлюза {server} не подошёл к запросу: вероятно, это поздний ответ на прошлый запрос "
        "(тайм-аут ответа шлюза должен быть меньше 200 мс) или вместе с этим датчиком отвечает "
        "другой с тем же адресом."),
     nullptr},
    {TNextStep::kFirmware, kAnyLine,
     N_("Датчик отказался выполнить запрос: вероятно, его прошивка этот регистр не поддерживает. "
        "Узнайте версию кнопкой \"Версия\"."),
     N_("Датчик отказался выполнить запрос: вероятно, его прошивка этот регистр не поддерживает. "
        "Узнайте версию: krt-n56-cli --port {port} --addr {address} read-ver.")},
    {TNextStep::kReadAddressAtZero, kAnyLine,
     N_("Новый адрес {new} уже отправлен датчику, и датчик мог его принять. Прочтите его адрес "
        "кнопкой \"Адрес\" со снятым флажком \"Использовать адрес\" (адрес 0)."),
     N_("Новый адрес {new} уже отправлен датчику, и датчик мог его принять. Прочтите его адрес по "
        "адресу 0: krt-n56-cli --port {port} read-addr.")},
};

// After no answer at another address: address 0, which any lone sensor answers.
// Behind a gateway, address 0 asked of several sensors looks like no answer at
// all: the gateway drops their collided replies as it drops a missing one.
std::string AddressZeroText(TAdviceFace face, TLineKind line, uint8_t address, bool scan) {
  const bool window = face == TAdviceFace::kWindow;
  if (line == TLineKind::kModbusTcp && (address == 0 || scan))
    return std::string(" ") +
           Tr("Если на линии шлюза несколько датчиков с одним адресом (по адресу 0 отвечает "
              "каждый), их ответы накладываются, и шлюз отбрасывает их так же: оставьте на линии "
              "один датчик.");
  if (address == 0) return {};
  return std::string(" ") +
         (window ? Tr("По адресу 0 отвечает любой датчик, один на линии: снимите флажок "
                      "\"Использовать адрес\".")
                 : Tr("По адресу 0 отвечает любой датчик, один на линии: --addr 0."));
}

const char* ModeOf(TLineKind line) {
  return line == TLineKind::kRfc2217 ? "RFC 2217 (Telnet)" : Tr("raw (байты как есть, без Telnet)");
}

}  // namespace

std::string PortWithDevice(const FailureFacts& where) {
  const std::string& name = where.port;
  const std::string& device = where.device;
  if (device.empty() || device == name) return Escaped(name);
  return Escaped(name) + " (" + Escaped(device) + ")";
}

FailureFacts FactsOf(const Exception& failure, const TModbus& link) {
  return failure.Facts() ? *failure.Facts() : link.Facts();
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

std::string FailureAdvice(const FailureFacts& where, FailureKind kind, const TFailureScene& scene,
                          const std::string& device) {
  const std::string port_advice = PortAdvice(where, scene.face);
  const uint8_t address = where.address;
  const std::string port =
      device.empty() ? PortWithDevice(where) : Escaped(where.port) + " (" + Escaped(device) + ")";
  std::string text = TrFormat("Порт {}, адрес {}.", port, address);
  const TNextStep step = NextStepOf(kind, address, scene, !port_advice.empty());
  if (step == TNextStep::kNone) return text;
  if (step == TNextStep::kPort) return text + " " + port_advice;
  const std::string& path = device.empty() ? where.device : device;
  const TLineKind line = LineKindOf(path);
  for (const TStepText& row : kSteps) {
    if (row.step != step || !(row.lines & (1u << static_cast<unsigned>(line)))) continue;
    const char* words = scene.face == TAdviceFace::kCli && row.cli ? row.cli : row.window;
    const auto fill = [&](const char* form) {
      return fmt::format(
          fmt::runtime(form), fmt::arg("address", address),
          fmt::arg("new", scene.sent_address.value_or(0)), fmt::arg("port", Escaped(where.port)),
          fmt::arg("server", Escaped(HostAndPort(path))), fmt::arg("mode", ModeOf(line)));
    };
    // Appended apart: GCC 12's hardened build takes " " + a temporary for an overlap.
    text += ' ';
    // A translation whose fields the source lacks (a catalogue's fault) gives way to the source.
    try {
      text += fill(Tr(words));
    } catch (const fmt::format_error&) {
      text += fill(words);
    }
    break;
  }
  if (step == TNextStep::kNoAnswer) text += AddressZeroText(scene.face, line, address, scene.scan);
  return text;
}

std::string TAdviceOnce::After(const FailureFacts& where, FailureKind kind,
                               const TFailureScene& scene) {
  if (last_ == kind) return {};
  last_ = kind;
  return FailureAdvice(where, kind, scene);
}
