/*
 * Chooses how to open a line from the kind LineKindOf reports for the device path. A table pairs
 * each kind with an opener function. Serial lines go through a replaceable process-wide serial
 * opener, and network lines go through OpenNetworkTransport with the stop event. The default
 * serial opener is a function-local static built on first use; SetDefaultSerialOpener replaces it
 * and DefaultSerialOpener copies it out.
 */
#include "device/line_open.h"

#include <functional>
#include <utility>

#include "device/network_transport.h"
#include "device/port_map.h"
#include "device/serial_transport.h"

namespace {

TransportOpener SystemSerialPort() {
  return [](const std::string& path) { return OpenSerialTransport(path); };
}

TransportOpener& DefaultOpener() {
  // A function-local static is initialised on the first call, so its initialisation does not
  // depend on the order of other globals.
  static TransportOpener opener = SystemSerialPort();
  return opener;
}

using LineOpener = std::unique_ptr<ITransport> (*)(const std::string& device,
                                                   const TransportOpener& serial,
                                                   platform::NativeHandle stop);

std::unique_ptr<ITransport> OpenSerial(const std::string& device, const TransportOpener& serial,
                                       platform::NativeHandle) {
  // Serial lines ignore the stop handle; the given opener decides what the path opens.
  return serial(device);
}

// A network line's connection waits, so it takes the stop event.
std::unique_ptr<ITransport> OpenNetwork(const std::string& device, const TransportOpener&,
                                        platform::NativeHandle stop) {
  return OpenNetworkTransport(device, stop);
}

constexpr std::pair<TLineKind, LineOpener> kOpeners[] = {
    {TLineKind::kSerial, OpenSerial},
    {TLineKind::kRawTcp, OpenNetwork},
    {TLineKind::kRfc2217, OpenNetwork},
    {TLineKind::kModbusTcp, OpenNetwork},
};

}  // namespace

void SetDefaultSerialOpener(TransportOpener opener) {
  // An empty std::function falls back to the system port, so the stored opener is never empty.
  DefaultOpener() = opener ? std::move(opener) : SystemSerialPort();
}

TransportOpener DefaultSerialOpener() {
  // Returns a copy, so a link that took its opener earlier keeps it when the default is replaced
  // later.
  return DefaultOpener();
}

std::unique_ptr<ITransport> OpenLine(const std::string& device, const TransportOpener& serial,
                                     platform::NativeHandle stop) {
  const TLineKind kind = LineKindOf(device);
  for (const auto& [k, open] : kOpeners)
    if (k == kind) return open(device, serial, stop);
  return nullptr;  // every kind has its opener
}
