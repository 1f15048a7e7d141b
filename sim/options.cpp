#include "sim/options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>

namespace sim {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

template <typename T>
bool ParseInRange(const std::string& text, T low, T high, T& out) {
  int64_t value = 0;
  if (!ParseNumber(text, value) || value < low || value > high) return false;
  out = static_cast<T>(value);
  return true;
}

// "1.2" (major.minor) or the register word as a number.
bool ParseVersion(const std::string& text, uint16_t& out) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return ParseInRange<uint16_t>(text, 0, 0xFFFF, out);
  uint16_t major = 0, minor = 0;
  if (!ParseInRange<uint16_t>(text.substr(0, dot), 0, 255, major) ||
      !ParseInRange<uint16_t>(text.substr(dot + 1), 0, 255, minor))
    return false;
  out = static_cast<uint16_t>(major << 8 | minor);
  return true;
}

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
  };
  return names;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  constexpr int kMaxMs = 600000;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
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
    if (i + 1 >= args.size()) {
      error = name.rfind("--", 0) == 0 ? "missing value for " + name : "unknown argument " + name;
      return std::nullopt;
    }
    const std::string& v = args[++i];
    bool ok = true;
    if (name == "--addr") {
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
    else if (name == "--ignore-after-restart")
      ok = ParseInRange(v, 0, 1000000, o.config.ignore_after_restart);
    else if (name == "--vanish-after")
      ok = ParseInRange(v, 1, 1000000000, o.vanish_after);
    else if (name == "--device")
      o.device = v;
    else if (name == "--link")
      o.link = v;
    else if (name == "--tcp" || name == "--rfc2217" || name == "--mbtcp") {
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
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!ok || v.empty()) {
      error = "invalid value for " + name + ": " + v;
      return std::nullopt;
    }
  }
  if (o.line > 0 && o.addresses.size() > 1) {
    error = "--line takes at most one --addr: the address each fresh sensor comes with";
    return std::nullopt;
  }
  if (!o.device.empty()) ++o.lines;
  if (o.lines > 1) {
    error = "serve one line: --device, --tcp, --rfc2217 or --mbtcp, once";
    return std::nullopt;
  }
  if (!o.link.empty() && o.network) {
    error = "--link names a terminal; a network line has none";
    return std::nullopt;
  }
  if (!o.addresses.empty()) o.config.address = o.addresses.front();
  return o;
}

std::vector<SensorConfig> SensorsOnLine(const Options& options) {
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
  LinePlan plan;
  plan.count = options.line;
  plan.first = options.config;
  plan.plug_ms = options.plug_ms;
  return plan;
}

std::string Usage() {
  return R"(Usage: krt-n56-sim [options]
A simulated KRT-N56 sensor, a Modbus RTU slave at 9600 8N1. Prints the path of
the terminal (or the address) it serves as its first line; ends on Ctrl+C or
SIGTERM.
  --addr N                 bus address, 1..255 (default 1); 0 is answered too.
                           Repeat it for more sensors on the line: the k-th
                           (from 0) gets serial number --sn + k and
                           displacement --l + k
  --line N                 a production line: N fresh sensors at --addr, one
                           at a time; each leaves once it answered at a new
                           address, the next comes --plug-ms later
  --plug-ms MS             from one line sensor leaving to the next (default 500)
  --l MM                   displacement (default 12.5)
  --t C                    temperature (default 21)
  --ver MAJOR.MINOR|WORD   firmware version (default 1.2)
  --sn N                   serial number, 32-bit signed (default 123456)
  --restart-ms MS          silence after the restart command (default 500)
  --fault NAME             none, silent, exception, bad-crc, wrong-address,
                           split, late, garbage, function4
  --split-ms MS            pause inside a split reply (default 60)
  --late-ms MS             delay of a late reply (default 300)
  --answer-at-once         answer a complete request at once, without waiting
                           for the silence that ends a frame
  --echo                   the line hears itself: every byte sent to the sensors
                           comes back at once, as from a half-duplex adapter
  --echo-pause-ms MS       with --echo: the echo in two parts, MS apart
  --ignore-after-restart N leave the first N requests after a restart unanswered
  --vanish-after N         end after N replies, the terminal closed under its
                           user, as an adapter pulled out of its socket
  --device PATH            serve this serial device instead of a pseudo-terminal
  --link PATH              also make PATH a symbolic link to the served terminal
  --tcp PORT               serve TCP port PORT of 127.0.0.1 (0: a free one)
                           instead of a terminal: raw RTU bytes, one
                           connection at a time; prints tcp://127.0.0.1:PORT
  --rfc2217 PORT           the same over Telnet with the COM-PORT-OPTION
                           (RFC 2217); prints rfc2217://127.0.0.1:PORT
  --mbtcp PORT             the same as a Modbus TCP gateway (the unit id is
                           the address); prints mbtcp://127.0.0.1:PORT
)";
}

}  // namespace sim
