#pragma once
// The serial ports this machine has and what stands behind a device path, so
// that a technician sees which device a port name means before a time-out
// says it was the wrong one.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SerialPortInfo {
  std::string device;       // "/dev/ttyUSB0"
  std::string by_id;        // a stable name ("/dev/serial/by-id/usb-…"), empty when none
  std::string driver;       // "ftdi_sio", "cdc_acm", "serial8250", …
  std::string description;  // the adapter's maker and product, else the driver
  std::string usb_vendor;   // "0403"; the three USB fields are empty for other ports
  std::string usb_product;  // "6001"
  std::string usb_serial;   // the adapter's own serial number, when it has one
  bool real_uart = false;   // hardware stands behind it (always so for USB adapters)
  // The system's own name of the port ("COM3"), where it names them so.
  std::string com_name;
  // The USB adapter's latency timer in ms, as its driver reports it (FTDI
  // chips hold a reply back that long, 16 ms unless set); empty when it has none.
  std::string latency_timer_ms;
};

// Where the system describes its devices; tests pass a tree of their own.
struct SerialRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

// Every serial port with hardware behind it and a device node, by device name:
// USB and modem-class adapters, and UARTs whose port type the system knows
// (most PCs list ttyS0..ttyS31 whether a UART is there or not).
std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots = {});

// What path names, following symbolic links (a by-id name, a simulator's
// link); nullopt when it does not exist or the system does not know it as a
// serial port (a pseudo-terminal, a plain file).
std::optional<SerialPortInfo> DescribeSerialDevice(const std::string& path,
                                                   const SerialRoots& roots = {});

// The ports that COM1, COM2, … stand for where no "Ports" line says otherwise,
// in that order: the built-in UARTs in the system's order, then the USB and
// modem-class adapters sorted by their by-id names (stable across replugging,
// unlike ttyUSBn), those without one after them by device. Empty where the
// system names its ports COMn itself.
std::vector<SerialPortInfo> DefaultComPorts(const SerialRoots& roots = {});

// Whether COMn is the system's own name for its ports (Windows), not a name
// this tool gives them.
bool SystemNamesComPorts();

enum class SerialDeviceState {
  kPresent,    // a serial port with hardware, or another character device (a pseudo-terminal)
  kMissing,    // nothing there, or a link to nothing
  kNotSerial,  // a port with no UART behind it, or no device at all (a plain file)
};
SerialDeviceState CheckSerialDevice(const std::string& path, const SerialRoots& roots = {});

}  // namespace platform
