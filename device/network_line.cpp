/*
 * Parses the names of network lines. A scheme prefix is matched in any case. An optional
 * "?silence=" option and one trailing slash are split off, then a bracketed IPv6 host or a plain
 * host is taken, with an optional port. tcp and rfc2217 need a port, and mbtcp falls back to 502.
 * Any malformed piece makes the whole name nullopt, and HostAndPort turns a parsed name back into
 * text for messages.
 */
#include "device/network_line.h"

#include <cctype>
#include <charconv>

namespace {

struct Scheme {
  const char* prefix;
  NetworkLine::Kind kind;
  bool port_required;
};

constexpr Scheme kSchemes[] = {
    {"tcp://", NetworkLine::Kind::kRawTcp, true},
    {"rfc2217://", NetworkLine::Kind::kRfc2217, true},
    {"mbtcp://", NetworkLine::Kind::kModbusTcp, false},
};

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so the scheme prefixes must be written in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

const Scheme* SchemeOf(const std::string& name) {
  for (const Scheme& s : kSchemes) {
    if (StartsWithNoCase(name, s.prefix)) return &s;
  }
  return nullptr;
}

// from_chars rejects a leading '+', and a trailing character also fails; "-5" parses but falls
// below low, while "08" gives 8.
bool ParseInt(const std::string& text, int low, int high, int& out) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) return false;
  out = value;
  return true;
}

bool ValidHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool IsNetworkLine(const std::string& name) {
  return SchemeOf(name) != nullptr;
}

std::optional<NetworkLine> ParseNetworkLine(const std::string& name) {
  const Scheme* scheme = SchemeOf(name);
  if (!scheme) return std::nullopt;
  NetworkLine line;
  line.kind = scheme->kind;
  std::string rest = name.substr(std::char_traits<char>::length(scheme->prefix));
  // The option must follow the '?' directly and be the only one: "gw:1502/?silence=80" gives 80
  // and "gw:1502", but "?silence=80/" fails.
  if (const size_t q = rest.find('?'); q != std::string::npos) {
    const std::string option = rest.substr(q + 1);
    const std::string key = "silence=";
    if (option.rfind(key, 0) != 0 ||
        !ParseInt(option.substr(key.size()), 1, 10000, line.silence_ms))
      return std::nullopt;
    rest.resize(q);
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string port_text;
  if (!rest.empty() && rest[0] == '[') {  // [IPv6]
    const size_t close = rest.find(']');
    // Empty brackets "[]" are rejected, and only hex digits, ':' and '.' may stand inside.
    if (close == std::string::npos || close == 1) return std::nullopt;
    line.host = rest.substr(1, close - 1);
    for (char c : line.host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
        return std::nullopt;
    }
    const std::string after = rest.substr(close + 1);
    if (!after.empty() && after[0] != ':') return std::nullopt;
    if (!after.empty()) port_text = after.substr(1);
    // A bare ':' after the bracket leaves port_text empty, so it is rejected here rather than
    // falling back to the default port.
    if (after == ":") return std::nullopt;
  } else {
    const size_t colon = rest.find(':');
    // The host ends at the first colon, so "h:1:2" leaves port text "1:2", which ParseInt rejects.
    line.host = rest.substr(0, colon);
    if (line.host.empty()) return std::nullopt;
    for (char c : line.host) {
      if (!ValidHostChar(c)) return std::nullopt;
    }
    if (colon != std::string::npos) {
      port_text = rest.substr(colon + 1);
      if (port_text.empty()) return std::nullopt;
    }
  }
  if (port_text.empty()) {
    if (scheme->port_required) return std::nullopt;
    line.port = kModbusTcpPort;
    return line;
  }
  int port = 0;
  if (!ParseInt(port_text, 1, 65535, port)) return std::nullopt;
  line.port = static_cast<uint16_t>(port);
  return line;
}

std::string HostAndPort(const std::string& name) {
  const auto line = ParseNetworkLine(name);
  if (!line) return name;
  const bool v6 = line->host.find(':') != std::string::npos;
  return (v6 ? "[" + line->host + "]" : line->host) + ":" + std::to_string(line->port);
}
