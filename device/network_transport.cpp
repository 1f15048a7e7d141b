/*
 * Opens a network line from a parsed name and reads replies from its byte stream. A malformed
 * name, or a host under the reserved ".invalid" domain, sets a last error and returns null without
 * connecting. After the socket connects, rfc2217 gets a Telnet transport, mbtcp gets a stream
 * carrying MBAP frames, and tcp gets a plain stream. StreamTransport::Receive cuts the stream at
 * each frame's length from its header and keeps surplus bytes for the next receive.
 */
#include "device/network_transport.h"

#include <algorithm>

#include "device/network_line.h"
#include "device/receive_loop.h"
#include "device/stream_transport.h"
#include "platform/os_error.h"

namespace {

// A name under ".invalid" never resolves: no resolver is asked.
bool ReservedInvalid(std::string host) {
  // Lowers the name and drops one trailing dot: "Gw.INVALID." matches, while "notinvalid" does
  // not, since the dot before the suffix is required.
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!host.empty() && host.back() == '.') host.pop_back();
  const std::string tld = "invalid";
  return host == tld ||
         (host.size() > tld.size() &&
          host.compare(host.size() - tld.size() - 1, std::string::npos, "." + tld) == 0);
}

}  // namespace

TransportResult StreamTransport::Receive(uint8_t* buffer, size_t size, size_t& count,
                                         platform::NativeHandle stop, int timeout_ms, int) {
  BeginWait(ReceiveClock::now() + std::chrono::milliseconds(timeout_ms));
  size_t read = 0;     // of the budget
  bool whole = false;  // a reply is complete
  // The reply's length from every byte since the end of the last one: the
  // link may take it in pieces. Bytes beyond its end wait for the next receive.
  const auto read_some = [&](uint8_t* at, size_t room, size_t& n, ReceiveClock::time_point until) {
    if (fault_ != 0) return Failed(fault_);
    // Carried bytes are served before the socket is read and do not count against the read budget.
    if (!carry_.empty()) {
      n = std::min(room, carry_.size());
      std::copy_n(carry_.begin(), n, at);
      carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      // The budget is checked before each read, so a single read can pass it; the next one then
      // fails.
      if (read >= kReadBudget) return Failed(platform::ProtocolError());
      const TransportResult r = socket_->ReadSome(at, room, n, stop, MsUntil(until));
      if (r != TransportResult::kDone) return r;
      read += n;
      n = Decode(at, n);
      if (fault_ != 0) return Failed(fault_);
    }
    // reply_ gathers bytes across calls until the header gives a length; 0 means it cannot tell
    // yet.
    reply_.insert(reply_.end(), at, at + n);
    const size_t length = framing_ == TFraming::kMbap
                              ? MbapFrameLength(reply_.data(), reply_.size())
                              : RtuFrameLength(reply_.data(), reply_.size());
    if (length != 0 && reply_.size() >= length) {
      // Bytes past the frame's end go back to the front of carry_, which keeps them in order when
      // they came from carry_ itself. Example: 3 bytes held, a 10-byte piece arrives and the frame
      // is 8 long, so 5 bytes are carried and n becomes 5.
      const size_t beyond = std::min(reply_.size() - length, n);
      carry_.insert(carry_.begin(), at + n - beyond, at + n);
      n -= beyond;
      reply_.clear();
      whole = true;
    }
    return TransportResult::kDone;
  };
  const auto complete = [&](const uint8_t*, size_t) { return whole; };
  return ReceiveUntilQuiet(read_some, buffer, size, count, timeout_ms, silence_ms_, complete);
}

// Stores code as the platform's last error, where the link's OS failure text is taken from.
TransportResult StreamTransport::Failed(int code) {
  platform::SetLastError(code);
  return TransportResult::kFailed;
}

std::unique_ptr<ITransport> OpenNetworkTransport(const std::string& path,
                                                 platform::NativeHandle stop) {
  const auto line = ParseNetworkLine(path);
  if (!line) {
    platform::SetLastError(platform::InvalidAddressError());
    return nullptr;
  }
  if (ReservedInvalid(line->host)) {
    platform::SetLastError(platform::HostNotFoundError());
    return nullptr;
  }
  auto socket = platform::Socket::Connect(line->host, line->port, stop, kConnectTimeoutMs);
  if (!socket) return nullptr;
  switch (line->kind) {
    case NetworkLine::Kind::kRawTcp:
      break;
    case NetworkLine::Kind::kRfc2217:
      return MakeTelnetTransport(std::move(socket), stop, line->silence_ms);
    case NetworkLine::Kind::kModbusTcp:
      // The link frames MBAP itself: the connection only carries it.
      return std::make_unique<StreamTransport>(std::move(socket), stop, line->silence_ms,
                                               TFraming::kMbap);
  }
  // Raw TCP reaches here from its case and is made without a framing argument.
  return std::make_unique<StreamTransport>(std::move(socket), stop, line->silence_ms);
}
