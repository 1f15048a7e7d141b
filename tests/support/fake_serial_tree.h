#pragma once
// A fake /sys and /dev in a temporary folder, laid out as Linux lays them
// out: class links into the device tree, a "device" link per terminal, the
// driver link, the USB device's attributes, udev's by-id links.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial_ports.h"

struct Usb {
  std::string vendor, product, serial, manufacturer, name;
};

class FakeTree {
 public:
  explicit FakeTree(const std::string& tag = "")
      : root_(std::filesystem::temp_directory_path() /
              ("krt-ports-" + std::to_string(getpid()) + tag)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "sys");
    std::filesystem::create_directories(root_ / "dev");
  }
  ~FakeTree() { std::filesystem::remove_all(root_); }

  platform::SerialRoots Roots() const { return {(root_ / "sys").string(), Dev()}; }
  std::string Dev() const { return (root_ / "dev").string(); }
  const std::filesystem::path& Root() const { return root_; }

  // A USB serial converter: the terminal under the interface's port device.
  void AddUsbSerial(const std::string& name, const Usb& usb, const std::string& by_id) {
    const std::filesystem::path usb_dev = root_ / "sys/devices/pci0000:00/usb1/1-2";
    const std::filesystem::path port = usb_dev / "1-2:1.0" / name;
    AddTty(name, port / "tty" / name, port, "bus/usb-serial/drivers/ftdi_sio");
    Write(port / "latency_timer", "16\n");  // the driver's attribute of its port
    AddUsbAttributes(usb_dev, usb);
    AddNode(name, by_id);
  }
  // A modem-class (ACM) device: the terminal right under the interface.
  void AddAcm(const std::string& name, const Usb& usb) {
    const std::filesystem::path usb_dev = root_ / "sys/devices/pci0000:00/usb1/1-3";
    const std::filesystem::path iface = usb_dev / "1-3:1.0";
    AddTty(name, iface / "tty" / name, iface, "bus/usb/drivers/cdc_acm");
    AddUsbAttributes(usb_dev, usb);
    AddNode(name, "");
  }
  // A port of the 8250 driver; type "0" when no chip answered.
  void AddUart(const std::string& name, const std::string& type, bool node = true) {
    const std::filesystem::path platform_dev = root_ / "sys/devices/platform/serial8250";
    const std::filesystem::path tty = platform_dev / "tty" / name;
    AddTty(name, tty, platform_dev, "bus/platform/drivers/serial8250");
    Write(tty / "type", type + "\n");
    if (node) AddNode(name, "");
  }
  // A UART as newer kernels lay it out: the serial core's port and controller
  // devices between the terminal and the hardware.
  void AddBaseUart(const std::string& name) {
    const std::filesystem::path hardware = root_ / "sys/devices/pnp0/00:01";
    const std::filesystem::path ctrl = hardware / "00:01:0";
    const std::filesystem::path port = ctrl / "00:01:0.0";
    AddTty(name, port / "tty" / name, port, "bus/serial-base/drivers/port");
    for (const char* bus : {"bus/serial-base/drivers/ctrl", "bus/pnp/drivers/serial"})
      std::filesystem::create_directories(root_ / "sys" / bus);
    Link(ctrl / "driver", root_ / "sys/bus/serial-base/drivers/ctrl");
    Link(hardware / "driver", root_ / "sys/bus/pnp/drivers/serial");
    for (const std::filesystem::path& d : {port, ctrl})
      Link(d / "subsystem", root_ / "sys/bus/serial-base");
    Link(hardware / "subsystem", root_ / "sys/bus/pnp");
    Write(port / "tty" / name / "type", "4\n");
    AddNode(name, "");
  }
  // A virtual console: a terminal with no hardware device.
  void AddConsole(const std::string& name) {
    const std::filesystem::path tty = root_ / "sys/devices/virtual/tty" / name;
    std::filesystem::create_directories(tty);
    Link(root_ / "sys/class/tty" / name, tty);
    AddNode(name, "");
  }

 private:
  void AddTty(const std::string& name, const std::filesystem::path& tty,
              const std::filesystem::path& device, const std::string& driver) {
    std::filesystem::create_directories(tty);
    std::filesystem::create_directories(root_ / "sys" / driver);
    Link(root_ / "sys/class/tty" / name, tty);
    Link(tty / "device", device);
    if (!std::filesystem::exists(device / "driver"))
      Link(device / "driver", root_ / "sys" / driver);
  }
  void AddUsbAttributes(const std::filesystem::path& dir, const Usb& usb) {
    Write(dir / "idVendor", usb.vendor + "\n");
    Write(dir / "idProduct", usb.product + "\n");
    if (!usb.serial.empty()) Write(dir / "serial", usb.serial + "\n");
    Write(dir / "manufacturer", usb.manufacturer + "\n");
    Write(dir / "product", usb.name + "\n");
  }
  void AddNode(const std::string& name, const std::string& by_id) {
    Write(root_ / "dev" / name, "");
    if (by_id.empty()) return;
    std::filesystem::create_directories(root_ / "dev/serial/by-id");
    std::filesystem::create_symlink("../../" + name,
                                    root_ / "dev/serial/by-id" / by_id);  // as udev does
  }
  static void Link(const std::filesystem::path& at, const std::filesystem::path& target) {
    std::filesystem::create_directories(at.parent_path());
    std::filesystem::create_symlink(target, at);
  }
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  std::filesystem::path root_;
};

inline const Usb kFtdi{"0403", "6001", "A50285BI", "FTDI", "FT232R USB UART"};
inline const Usb kArduino{"2341", "0043", "", "Arduino (www.arduino.cc)", "Uno"};
inline const char* const kFtdiId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
