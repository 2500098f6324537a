// The order of the port box: the radio's CAT port first, other USB ports next, the
// motherboard UARTs last, whatever order the system lists them in.
#include <gtest/gtest.h>

#include "cat/serial_port_list.h"

namespace tidewell {
namespace {

// The maker's id alone does not mark the radio: the case with 0x10c4 and product 0xea60 expects a
// plain USB port even on interface 0, so both ids have to match.
constexpr std::uint16_t CP2105_VENDOR = 0x10c4;
constexpr std::uint16_t CP2105_PRODUCT = 0xea70;

// The interface has no default, so a case must say whether it is known; std::nullopt stands for a
// system that does not report it. An empty description leaves the decision to the ids, the
// interface and the device name.
SerialPortEntry usb(std::string device, std::uint16_t vendor, std::uint16_t product,
                    std::optional<int> interface, std::string description = {}) {
    return {std::move(device), std::move(description), vendor, product, interface};
}
// Without ids or an interface, port_kind has just the device name and the description to go by.
SerialPortEntry plain(std::string device, std::string description = {}) {
    return {std::move(device), std::move(description), std::nullopt, std::nullopt, std::nullopt};
}

// The cases for the radio's bridge come in a fixed precedence: a known interface decides, and the
// description counts when the interface is missing. With neither to tell the two ports apart the
// answer is Usb, so a doubtful port is not put forward as the radio's.
TEST(PortKind, TellsTheRadiosCatPortFromItsNeighbours) {
    struct Case {
        const char* what;
        SerialPortEntry port;
        PortKind kind;
    };
    const Case cases[] = {
        {"radio bridge, interface 0", usb("/dev/ttyUSB3", CP2105_VENDOR, CP2105_PRODUCT, 0),
         PortKind::RadioCat},
        {"radio bridge, interface 1 (the standard port)",
         usb("/dev/ttyUSB4", CP2105_VENDOR, CP2105_PRODUCT, 1), PortKind::Usb},
        {"radio bridge, interface not told",
         usb("/dev/ttyUSB5", CP2105_VENDOR, CP2105_PRODUCT, std::nullopt), PortKind::Usb},
        {"another bridge of the same maker, interface 0", usb("/dev/ttyUSB0", 0x10c4, 0xea60, 0),
         PortKind::Usb},
        {"driver names the enhanced port",
         usb("COM7", CP2105_VENDOR, CP2105_PRODUCT, std::nullopt,
             "Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port"),
         PortKind::RadioCat},
        {"driver names the standard port",
         usb("COM8", CP2105_VENDOR, CP2105_PRODUCT, std::nullopt,
             "Silicon Labs Dual CP2105 USB to UART Bridge: Standard COM Port"),
         PortKind::Usb},
        {"a known interface outweighs the description",
         usb("/dev/ttyUSB6", CP2105_VENDOR, CP2105_PRODUCT, 1, "Enhanced COM Port"),
         PortKind::Usb},
        {"USB modem without ids", plain("/dev/ttyACM0"), PortKind::Usb},
        {"USB adapter without ids", plain("/dev/ttyUSB9"), PortKind::Usb},
        {"stable alias of a USB port", usb("/dev/serial/by-id/usb-FTDI-if00-port0", 0x0403, 0x6001, 0),
         PortKind::Usb},
        {"motherboard UART", plain("/dev/ttyS0"), PortKind::Legacy},
        {"motherboard UART 31", plain("/dev/ttyS31"), PortKind::Legacy},
        {"a name that only starts like one", plain("/dev/ttySAC0"), PortKind::Other},
        {"pseudo terminal", plain("/dev/pts/4"), PortKind::Other},
        {"Bluetooth serial", plain("/dev/rfcomm0"), PortKind::Other},
        {"Windows port without USB", plain("COM1", "Communications Port"), PortKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(port_kind(c.port), c.kind) << c.what;
}

TEST(OrderedPorts, RadioFirstThenUsbThenOthersThenLegacyEachInListedOrder) {
    // The input is listed almost backwards, so returning it unchanged would fail. USB1, ACM0 and
    // USB2 are all of kind Usb and must keep that order; sorting by name within the kind would put
    // ACM0 first.
    const std::vector<SerialPortEntry> listed = {
        plain("/dev/ttyS0"),
        plain("/dev/ttyS1"),
        usb("/dev/ttyUSB1", CP2105_VENDOR, CP2105_PRODUCT, 1),
        plain("/dev/rfcomm0"),
        usb("/dev/ttyACM0", 0x2341, 0x0043, 0),
        usb("/dev/ttyUSB0", CP2105_VENDOR, CP2105_PRODUCT, 0),
        usb("/dev/ttyUSB2", 0x0403, 0x6001, 0),
    };
    std::vector<std::string> names;
    for (const auto& port : ordered_ports(listed)) names.push_back(port.device);
    const std::vector<std::string> expected = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0",
                                               "/dev/ttyUSB2", "/dev/rfcomm0", "/dev/ttyS0",
                                               "/dev/ttyS1"};
    EXPECT_EQ(names, expected);
    // An empty list is a normal input, as on a machine with no serial ports, and gives an empty
    // result.
    EXPECT_TRUE(ordered_ports({}).empty());
}

}  // namespace
}  // namespace tidewell
