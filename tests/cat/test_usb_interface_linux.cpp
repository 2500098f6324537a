// Reading a port's USB interface from the kernel's device tree, on a copy of its layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "cat/serial_port_list.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

class FakeSysfs : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tidewell-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "class" / "tty");
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A USB device with one interface folder per entry of `interfaces`.
    fs::path usb_device(const std::string& bus_path, std::initializer_list<const char*> interfaces) {
        const fs::path device = root / "devices" / "pci0000:00" / "usb1" / bus_path;
        write(device / "idVendor", "10c4\n");
        write(device / "idProduct", "ea70\n");
        for (const char* number : interfaces) {
            write(device / (bus_path + ":1." + number) / "bInterfaceNumber", std::string(number) + "\n");
        }
        return device;
    }
    void tty(const std::string& name, const fs::path& device_dir) {
        fs::create_directories(device_dir);
        fs::create_directories(root / "class" / "tty" / name);
        fs::create_directory_symlink(device_dir, root / "class" / "tty" / name / "device");
    }

    fs::path root;
};

TEST_F(FakeSysfs, FindsTheInterfaceOfAdapterAndModemPortsAndNothingElsewhere) {
    const fs::path bridge = usb_device("1-2", {"00", "01"});
    tty("ttyUSB0", bridge / "1-2:1.00" / "ttyUSB0");  // adapter: port below its interface
    tty("ttyUSB1", bridge / "1-2:1.01" / "ttyUSB1");
    const fs::path modem = usb_device("1-3", {"02"});
    tty("ttyACM0", modem / "1-3:1.02");  // modem: the tty is the interface
    tty("ttyS0", root / "devices" / "platform" / "serial8250" / "tty" / "ttyS0");
    write(root / "class" / "tty" / "ttyUSB7" / "dev", "188:7\n");  // no device link at all
    const fs::path odd = usb_device("1-4", {"zz"});
    tty("ttyUSB8", odd / "1-4:1.zz" / "ttyUSB8");

    struct Case {
        const char* device;
        std::optional<int> interface;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", 0}, {"/dev/ttyUSB1", 1},           {"/dev/ttyACM0", 2},
        {"/dev/ttyS0", std::nullopt}, {"/dev/ttyUSB7", std::nullopt}, {"/dev/ttyUSB8", std::nullopt},
        {"/dev/ttyUSB42", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(usb_interface_number(c.device, root), c.interface) << c.device;
}

TEST_F(FakeSysfs, AStableAliasIsReadThroughTheNodeItNames) {
    const fs::path bridge = usb_device("1-2", {"00"});
    tty("ttyUSB0", bridge / "1-2:1.00" / "ttyUSB0");
    // The alias lives in a real folder and points at a node named like the kernel's.
    const fs::path by_id = root / "dev" / "serial" / "by-id";
    fs::create_directories(by_id);
    write(root / "dev" / "ttyUSB0", "");
    const fs::path alias = by_id / "usb-Silicon_Labs_CP2105_Dual_USB_to_UART_Bridge_Controller_01A2B3C4-if00-port0";
    fs::create_symlink("../../ttyUSB0", alias);
    EXPECT_EQ(usb_interface_number(alias.string(), root), 0);
}

}  // namespace
}  // namespace tidewell
