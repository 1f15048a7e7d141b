/*
 * Turns the simulator's argument list into Options, and from them derives the sensors present at
 * start and the production-line plan. ParseOptions walks the arguments left to right. It handles
 * the value-less flags first, then requires a value after every other key and checks each value
 * against a range before storing it. The finished set is then checked for combinations that cannot
 * work together. SensorsOnLine and LineOf read only the finished Options, and Usage gives the help
 * text that is printed with any error.
 */
#include "sim/options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>

#include "platform/tr_format.h"

namespace sim {

namespace {

using platform::Tr;
using platform::TrFormat;

// Succeeds only when the whole nonempty text is one number with nothing after it, so "12x" and "
// 5" are refused.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Parses through int64_t so an out-of-range value is caught before narrowing: "256" for a uint8_t
// bounded 1..255 is refused rather than wrapped to 0.
template <typename T>
bool ParseInRange(const std::string& text, T low, T high, T& out) {
  int64_t value = 0;
  if (!ParseNumber(text, value) || value < low || value > high) return false;
  out = static_cast<T>(value);
  return true;
}

// "1.2" (major.minor) or the register word as a number.
bool ParseVersion(const std::string& text, uint16_t& out) {
  // With a dot, each half must be 0..255 and becomes the high or low byte: "1.2" gives 0x0102
  // (258). "1." and "1.2.3" fail because a half is empty or is not a number. Without a dot the
  // text is the register word itself, so "258" means the same as "1.2".
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return ParseInRange<uint16_t>(text, 0, 0xFFFF, out);
  uint16_t major = 0, minor = 0;
  if (!ParseInRange<uint16_t>(text.substr(0, dot), 0, 255, major) ||
      !ParseInRange<uint16_t>(text.substr(dot + 1), 0, 255, minor))
    return false;
  out = static_cast<uint16_t>(major << 8 | minor);
  return true;
}

// Built once, on the first call; its keys are the names --fault accepts.
const std::map<std::string, Fault>& FaultNames() {
  static const std::map<std::string, Fault> names = {
      {"none", Fault::kNone},
      {"silent", Fault::kSilent},
      {"exception", Fault::kException},
      {"bad-crc", Fault::kBadCrc},
      {"wrong-address", Fault::kWrongAddress},
      {"split", Fault::kSplitReply},
      {"late", Fault::kLateReply},
      {"garbage", Fault::kGarbage},
      {"function4", Fault::kFunction4},
      {"write-as-read", Fault::kWriteAsRead},
      {"wrong-register", Fault::kWrongRegister},
      {"old-address", Fault::kOldAddress},
  };
  return names;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  constexpr int kMaxMs = 600000;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Flags without a value are handled first, because the check below assumes every remaining key
    // takes one. A flag given twice simply sets it again.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--answer-at-once") {
      o.config.answer_at_once = true;
      continue;
    }
    if (name == "--echo") {
      o.config.echo = true;
      continue;
    }
    if (name == "--wire-timing") {
      o.config.wire_timing = true;
      continue;
    }
    // The last argument has no value after it. A name starting with "--" is reported as missing
    // its value, and anything else as an unknown argument.
    if (i + 1 >= args.size()) {
      error = name.rfind("--", 0) == 0 ? TrFormat("ключу {} нужно значение", name)
                                       : TrFormat("неизвестный аргумент {}", name);
      return std::nullopt;
    }
    // The value is consumed before the key is recognised, so an unknown key also swallows the next
    // argument before it is reported.
    const std::string& v = args[++i];
    bool ok = true;
    if (name == "--addr") {
      // Every --addr is recorded. config.address keeps only the latest one here and is set back to
      // the first at the end.
      ok = ParseInRange<uint8_t>(v, 1, 255, o.config.address);
      o.addresses.push_back(o.config.address);
    } else if (name == "--line")
      ok = ParseInRange(v, 1, 1000000, o.line);
    else if (name == "--plug-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.plug_ms);
    else if (name == "--l")
      ok = ParseNumber(v, o.config.displacement);
    else if (name == "--t")
      ok = ParseNumber(v, o.config.temperature);
    else if (name == "--ver")
      ok = ParseVersion(v, o.config.version);
    else if (name == "--sn")
      ok = ParseInRange<int32_t>(v, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max(), o.config.serial_number);
    else if (name == "--restart-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.config.restart_ms);
    else if (name == "--split-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.config.split_pause_ms);
    else if (name == "--echo-pause-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.config.echo_pause_ms);
    else if (name == "--late-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.config.late_ms);
    else if (name == "--turnaround-ms")
      ok = ParseInRange(v, 0, kMaxMs, o.config.turnaround_ms);
    else if (name == "--ignore-after-restart")
      ok = ParseInRange(v, 0, 1000000, o.config.ignore_after_restart);
    else if (name == "--vanish-after")
      ok = ParseInRange(v, 1, 1000000000, o.vanish_after);
    else if (name == "--device")
      o.device = v;
    else if (name == "--link")
      o.link = v;
    else if (name == "--tcp" || name == "--rfc2217" || name == "--mbtcp") {
      // Each network key counts as one line, so repeating one or mixing two is refused below.
      ok = ParseInRange<uint16_t>(v, 0, 65535, o.network_port);
      o.network = name == "--tcp"       ? NetworkMode::kRawTcp
                  : name == "--rfc2217" ? NetworkMode::kRfc2217
                                        : NetworkMode::kModbusTcp;
      ++o.lines;
    } else if (name == "--fault") {
      auto it = FaultNames().find(v);
      ok = it != FaultNames().end();
      if (ok) o.config.fault = it->second;
    } else {
      error = TrFormat("неизвестный ключ {}", name);
      return std::nullopt;
    }
    // An empty value is refused for every key, including --device and --link, whose values are
    // otherwise taken as given.
    if (!ok || v.empty()) {
      error = TrFormat("недопустимое значение ключа {}: {}", name, v);
      return std::nullopt;
    }
  }
  // On a production line each new sensor arrives at one address, so more than one --addr cannot
  // apply.
  if (o.line > 0 && o.addresses.size() > 1) {
    error = Tr(
        "--line принимает не больше одного --addr: адрес, с которым приходит каждый новый датчик");
    return std::nullopt;
  }
  // --device is counted only here, after all arguments, so a device together with a network port
  // also exceeds one line.
  if (!o.device.empty()) ++o.lines;
  if (o.lines > 1) {
    error = Tr("линия одна: --device, --tcp, --rfc2217 или --mbtcp, один раз");
    return std::nullopt;
  }
  // A network line has no terminal path to link to.
  if (!o.link.empty() && o.network) {
    error = Tr("--link называет терминал, а у сетевой линии его нет");
    return std::nullopt;
  }
  // The first sensor is the one at the first --addr. Without --addr, the default address in config
  // stands.
  if (!o.addresses.empty()) o.config.address = o.addresses.front();
  return o;
}

std::vector<SensorConfig> SensorsOnLine(const Options& options) {
  // With --line, no sensor is present at start because they all arrive through the LinePlan.
  // Example: --addr 5 --addr 7 gives two sensors made by NthSensor for k 0 and 1, with their
  // addresses then overwritten to 5 and 7.
  if (options.line > 0) return {};
  if (options.addresses.empty()) return {options.config};
  std::vector<SensorConfig> sensors;
  for (size_t k = 0; k < options.addresses.size(); ++k) {
    sensors.push_back(NthSensor(options.config, static_cast<int>(k)));
    sensors.back().address = options.addresses[k];
  }
  return sensors;
}

LinePlan LineOf(const Options& options) {
  // answers_after_move keeps its default of 1, and a count of 0 means there is no production line.
  LinePlan plan;
  plan.count = options.line;
  plan.first = options.config;
  plan.plug_ms = options.plug_ms;
  return plan;
}

std::string Usage() {
  // Passed through Tr like the error messages, so --lang chooses its language too.
  return Tr(R"(Использование: krt-n56-sim [ключи]
Имитатор датчика KRT-N56: ведомый Modbus RTU, 9600 8N1. Первой строкой
печатает путь терминала (или адрес), на котором отвечает; завершается по
Ctrl+C или SIGTERM.
  --addr N                 адрес на шине, 1..255 (по умолчанию 1); на 0 тоже
                           отвечает. Повторите ключ для нескольких датчиков на
                           линии: k-й (от 0) получает серийный номер --sn + k и
                           перемещение --l + k
  --line N                 производственная линия: N новых датчиков по адресу
                           --addr, по одному; датчик уходит, ответив по новому
                           адресу, следующий приходит через --plug-ms
  --plug-ms МС             от ухода одного датчика линии до прихода следующего
                           (по умолчанию 500)
  --l ММ                   перемещение (по умолчанию 12.5)
  --t ГРАД                 температура (по умолчанию 21)
  --ver СТ.МЛ|СЛОВО        версия прошивки: старшая.младшая или слово регистра
                           (по умолчанию 1.2)
  --sn N                   серийный номер, 32 бита со знаком (по умолчанию 123456)
  --restart-ms МС          молчание после команды перезапуска (по умолчанию 500)
  --fault ИМЯ              none, silent, exception, bad-crc, wrong-address,
                           split, late, garbage, function4, write-as-read,
                           wrong-register, old-address
  --split-ms МС            пауза внутри разорванного ответа (по умолчанию 60)
  --late-ms МС             задержка позднего ответа (по умолчанию 300)
  --answer-at-once         отвечать на полный запрос сразу, не дожидаясь
                           паузы, которая завершает кадр
  --echo                   линия слышит себя: каждый байт, посланный датчикам,
                           сразу возвращается, как у полудуплексного адаптера
  --echo-pause-ms МС       с --echo: эхо двумя частями с паузой МС
  --wire-timing            линия держит время RS-485 на 9600 8N1, чем бы ни
                           была: каждый байт в обе стороны занимает время
                           символа (1,04 мс), ответ начинается через
                           --turnaround-ms после последнего байта запроса
  --turnaround-ms МС       с --wire-timing: от последнего байта запроса до
                           первого байта ответа (по умолчанию 3); без
                           --answer-at-once не раньше паузы, завершающей запрос
  --ignore-after-restart N оставить без ответа первые N запросов после
                           перезапуска
  --vanish-after N         после N ответов замолчать и при следующем запросе
                           завершиться, закрыв терминал под его пользователем,
                           как выдернутый из гнезда адаптер
  --device ПУТЬ            отвечать на этом последовательном устройстве вместо
                           псевдотерминала
  --link ПУТЬ              также сделать ПУТЬ символьной ссылкой на терминал
  --tcp ПОРТ               отвечать на TCP-порту ПОРТ адреса 127.0.0.1 (0 —
                           любой свободный) вместо терминала: байты RTU как есть,
                           одно соединение за раз; печатает tcp://127.0.0.1:ПОРТ
  --rfc2217 ПОРТ           то же через Telnet с COM-PORT-OPTION (RFC 2217);
                           печатает rfc2217://127.0.0.1:ПОРТ
  --mbtcp ПОРТ             то же как шлюз Modbus TCP (номер устройства — адрес);
                           печатает mbtcp://127.0.0.1:ПОРТ
  --lang ru|en             язык справки и сообщений; по умолчанию язык системы
)");
}

}  // namespace sim
