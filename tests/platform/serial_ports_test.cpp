// Serial port listing over a fake /sys and /dev in a temporary folder, laid
// out as Linux lays them out: class links into the device tree, a "device"
// link per terminal, the driver link, the USB device's attributes, udev's
// by-id links.

#include "platform/serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/pty.h"

namespace {

namespace fs = std::filesystem;

struct Usb {
  std::string vendor, product, serial, manufacturer, name;
};

class FakeTree {
 public:
  FakeTree() : root_(fs::temp_directory_path() / ("krt-ports-" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys");
    fs::create_directories(root_ / "dev");
  }
  ~FakeTree() { fs::remove_all(root_); }

  platform::SerialRoots Roots() const { return {(root_ / "sys").string(), Dev()}; }
  std::string Dev() const { return (root_ / "dev").string(); }
  const fs::path& Root() const { return root_; }

  // A USB serial converter: the terminal under the interface's port device.
  void AddUsbSerial(const std::string& name, const Usb& usb, const std::string& by_id) {
    const fs::path usb_dev = root_ / "sys/devices/pci0000:00/usb1/1-2";
    const fs::path port = usb_dev / "1-2:1.0" / name;
    AddTty(name, port / "tty" / name, port, "bus/usb-serial/drivers/ftdi_sio");
    AddUsbAttributes(usb_dev, usb);
    AddNode(name, by_id);
  }
  // A modem-class (ACM) device: the terminal right under the interface.
  void AddAcm(const std::string& name, const Usb& usb) {
    const fs::path usb_dev = root_ / "sys/devices/pci0000:00/usb1/1-3";
    const fs::path iface = usb_dev / "1-3:1.0";
    AddTty(name, iface / "tty" / name, iface, "bus/usb/drivers/cdc_acm");
    AddUsbAttributes(usb_dev, usb);
    AddNode(name, "");
  }
  // A port of the 8250 driver; type "0" when no chip answered.
  void AddUart(const std::string& name, const std::string& type, bool node = true) {
    const fs::path platform_dev = root_ / "sys/devices/platform/serial8250";
    const fs::path tty = platform_dev / "tty" / name;
    AddTty(name, tty, platform_dev, "bus/platform/drivers/serial8250");
    Write(tty / "type", type + "\n");
    if (node) AddNode(name, "");
  }
  // A UART as newer kernels lay it out: the serial core's port and controller
  // devices between the terminal and the hardware.
  void AddBaseUart(const std::string& name) {
    const fs::path hardware = root_ / "sys/devices/pnp0/00:01";
    const fs::path ctrl = hardware / "00:01:0";
    const fs::path port = ctrl / "00:01:0.0";
    AddTty(name, port / "tty" / name, port, "bus/serial-base/drivers/port");
    for (const char* bus : {"bus/serial-base/drivers/ctrl", "bus/pnp/drivers/serial"})
      fs::create_directories(root_ / "sys" / bus);
    Link(ctrl / "driver", root_ / "sys/bus/serial-base/drivers/ctrl");
    Link(hardware / "driver", root_ / "sys/bus/pnp/drivers/serial");
    for (const fs::path& d : {port, ctrl}) Link(d / "subsystem", root_ / "sys/bus/serial-base");
    Link(hardware / "subsystem", root_ / "sys/bus/pnp");
    Write(port / "tty" / name / "type", "4\n");
    AddNode(name, "");
  }
  // A virtual console: a terminal with no hardware device.
  void AddConsole(const std::string& name) {
    const fs::path tty = root_ / "sys/devices/virtual/tty" / name;
    fs::create_directories(tty);
    Link(root_ / "sys/class/tty" / name, tty);
    AddNode(name, "");
  }

 private:
  void AddTty(const std::string& name, const fs::path& tty, const fs::path& device,
              const std::string& driver) {
    fs::create_directories(tty);
    fs::create_directories(root_ / "sys" / driver);
    Link(root_ / "sys/class/tty" / name, tty);
    Link(tty / "device", device);
    if (!fs::exists(device / "driver")) Link(device / "driver", root_ / "sys" / driver);
  }
  void AddUsbAttributes(const fs::path& dir, const Usb& usb) {
    Write(dir / "idVendor", usb.vendor + "\n");
    Write(dir / "idProduct", usb.product + "\n");
    if (!usb.serial.empty()) Write(dir / "serial", usb.serial + "\n");
    Write(dir / "manufacturer", usb.manufacturer + "\n");
    Write(dir / "product", usb.name + "\n");
  }
  void AddNode(const std::string& name, const std::string& by_id) {
    Write(root_ / "dev" / name, "");
    if (by_id.empty()) return;
    fs::create_directories(root_ / "dev/serial/by-id");
    fs::create_symlink("../../" + name, root_ / "dev/serial/by-id" / by_id);  // as udev does
  }
  static void Link(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
  }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  fs::path root_;
};

const Usb kFtdi{"0403", "6001", "A50285BI", "FTDI", "FT232R USB UART"};
const Usb kArduino{"2341", "0043", "", "Arduino (www.arduino.cc)", "Uno"};
const char* kFtdiId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

struct Expected {
  std::string name, by_id, driver, description, vendor, product, serial;
};

TEST(SerialPorts, ListsThePortsWithHardwareBehindThem) {
  struct Case {
    const char* what;
    std::function<void(FakeTree&)> plug;
    std::vector<Expected> ports;
  };
  const Case cases[] = {
      {"nothing at all", [](FakeTree&) {}, {}},
      {"a USB adapter with its by-id name",
       [](FakeTree& t) { t.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId); },
       {{"ttyUSB0", kFtdiId, "ftdi_sio", "FTDI FT232R USB UART", "0403", "6001", "A50285BI"}}},
      {"a modem-class device without a serial number",
       [](FakeTree& t) { t.AddAcm("ttyACM0", kArduino); },
       {{"ttyACM0", "", "cdc_acm", "Arduino (www.arduino.cc) Uno", "2341", "0043", ""}}},
      {"a UART with a chip, one without, one without a node, a console",
       [](FakeTree& t) {
         t.AddUart("ttyS0", "4");
         t.AddUart("ttyS1", "0");
         t.AddUart("ttyS2", "4", false);
         t.AddConsole("tty0");
       },
       {{"ttyS0", "", "serial8250", "serial8250", "", "", ""}}},
      {"a UART under the serial core's own devices",
       [](FakeTree& t) { t.AddBaseUart("ttyS4"); },
       {{"ttyS4", "", "serial", "serial", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree;
    c.plug(tree);
    const auto ports = platform::ListSerialPorts(tree.Roots());
    ASSERT_EQ(ports.size(), c.ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      const Expected& e = c.ports[i];
      EXPECT_EQ(ports[i].device, tree.Dev() + "/" + e.name);
      EXPECT_EQ(ports[i].by_id, e.by_id.empty() ? "" : tree.Dev() + "/serial/by-id/" + e.by_id);
      EXPECT_EQ(ports[i].driver, e.driver);
      EXPECT_EQ(ports[i].description, e.description);
      EXPECT_EQ(ports[i].usb_vendor, e.vendor);
      EXPECT_EQ(ports[i].usb_product, e.product);
      EXPECT_EQ(ports[i].usb_serial, e.serial);
      EXPECT_TRUE(ports[i].real_uart);
    }
  }
}

TEST(SerialPorts, NoSysfsAtAllListsNothing) {
  EXPECT_TRUE(platform::ListSerialPorts({"/nonexistent/sys", "/nonexistent/dev"}).empty());
}

TEST(SerialPorts, ChecksWhatAPathNames) {
  FakeTree tree;
  tree.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId);
  tree.AddUart("ttyS0", "4");
  tree.AddUart("ttyS1", "0");
  platform::Pty pty;
  ASSERT_TRUE(pty.Valid());
  const fs::path sim_link = tree.Root() / "krt-sensor";
  fs::create_symlink(pty.SlavePath(), sim_link);
  const fs::path dangling = tree.Root() / "gone";
  fs::create_symlink(tree.Root() / "dev/ttyUSB7", dangling);
  const std::string dev = tree.Dev() + "/";

  using S = platform::SerialDeviceState;
  struct Case {
    std::string path;
    S state;
    std::string described;  // the device DescribeSerialDevice names; empty: none
  };
  const Case cases[] = {
      {dev + "ttyUSB0", S::kPresent, dev + "ttyUSB0"},
      {dev + "serial/by-id/" + kFtdiId, S::kPresent, dev + "ttyUSB0"},
      {dev + "ttyS0", S::kPresent, dev + "ttyS0"},
      {dev + "ttyS1", S::kNotSerial, dev + "ttyS1"},
      {dev + "ttyS5", S::kMissing, ""},
      {dangling.string(), S::kMissing, ""},
      {pty.SlavePath(), S::kPresent, ""},
      {sim_link.string(), S::kPresent, ""},
      {(tree.Root() / "sys/devices/platform/serial8250/tty/ttyS0/type").string(), S::kNotSerial,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::CheckSerialDevice(c.path, tree.Roots()), c.state);
    const auto info = platform::DescribeSerialDevice(c.path, tree.Roots());
    EXPECT_EQ(info ? info->device : "", c.described);
  }
  const auto usb = platform::DescribeSerialDevice(dev + "ttyUSB0", tree.Roots());
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->by_id, dev + "serial/by-id/" + kFtdiId);
  EXPECT_EQ(usb->usb_serial, "A50285BI");
}

}  // namespace
