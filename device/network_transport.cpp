#include "device/network_transport.h"

#include <algorithm>

#include "device/network_line.h"
#include "device/stream_transport.h"
#include "platform/os_error.h"

namespace {

// A name under ".invalid" never resolves: no resolver is asked.
bool ReservedInvalid(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!host.empty() && host.back() == '.') host.pop_back();
  const std::string tld = "invalid";
  return host == tld ||
         (host.size() > tld.size() &&
          host.compare(host.size() - tld.size() - 1, std::string::npos, "." + tld) == 0);
}

}  // namespace

size_t RtuFrameLength(const uint8_t* frame, size_t count) {
  if (count < 2) return 0;
  const uint8_t function = frame[1];
  if (function & 0x80) return 5;
  if (function == 16) return 8;
  if ((function == 3 || function == 4) && count >= 3) return size_t{frame[2]} + 5;
  return 0;
}

TransportResult StreamTransport::Receive(uint8_t* buffer, size_t size, size_t& count,
                                         platform::NativeHandle stop, int timeout_ms, int) {
  return Collect(buffer, size, count, stop, Clock::now() + std::chrono::milliseconds(timeout_ms),
                 RtuFrameLength);
}

TransportResult StreamTransport::Failed(int code) {
  platform::SetLastError(code);
  return TransportResult::kFailed;
}

TransportResult StreamTransport::Collect(uint8_t* buffer, size_t size, size_t& count,
                                         platform::NativeHandle stop, Clock::time_point deadline,
                                         LengthRule length) {
  count = 0;
  BeginWait(deadline);
  size_t got = std::min(carry_.size(), size);
  std::copy_n(carry_.begin(), got, buffer);
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(got));
  size_t read = 0;                // of the budget
  Clock::time_point quiet_end{};  // when the silence after the last byte ends the reply
  // Whether the data so far make a reply: its bytes beyond the end are kept.
  const auto complete = [&] {
    const size_t whole = length(buffer, got);
    if (whole != 0 && got >= whole) {
      carry_.assign(buffer + whole, buffer + got);
      count = whole;
      return true;
    }
    if (got < size) return false;
    count = got;
    return true;
  };
  if (got > 0) {
    if (complete()) return TransportResult::kDone;
    quiet_end = Clock::now() + std::chrono::milliseconds(silence_ms_);
  }
  for (;;) {
    if (fault_ != 0) return Failed(fault_);
    const bool ends_quietly = got > 0 && quiet_end <= deadline;
    const auto until = ends_quietly ? quiet_end : deadline;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    size_t n = 0;
    const TransportResult r = socket_->ReadSome(
        buffer + got, size - got, n, stop, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (r == TransportResult::kTimeout && ends_quietly) {
      count = got;
      return TransportResult::kDone;
    }
    if (r != TransportResult::kDone) return r;
    read += n;
    const size_t data = Decode(buffer + got, n);
    if (fault_ != 0) return Failed(fault_);
    if (data > 0) {
      got += data;
      if (complete()) return TransportResult::kDone;
      quiet_end = Clock::now() + std::chrono::milliseconds(silence_ms_);
    }
    // A peer that keeps sending neither ends a reply nor holds the wait.
    if (Clock::now() >= deadline) return TransportResult::kTimeout;
    if (read >= kReadBudget) return Failed(platform::ProtocolError());
  }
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
      return MakeModbusTcpTransport(std::move(socket), stop, line->silence_ms);
  }
  return std::make_unique<StreamTransport>(std::move(socket), stop, line->silence_ms);
}
