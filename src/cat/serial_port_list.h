// Serial ports as the system lists them, and the order the port box offers them in: the
// radio's own CAT port first, so a first start with the radio plugged in talks to it and
// never to an idle motherboard UART.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell {

struct SerialPortEntry {
    std::string device;       // the name the port is opened by; what the settings store
    std::string description;  // what the system calls it, may be empty
    std::optional<std::uint16_t> usb_vendor;
    std::optional<std::uint16_t> usb_product;
    std::optional<int> usb_interface;  // known where the platform tells it (Linux: sysfs)
};

// A port the system tells nothing about but its name.
inline SerialPortEntry port_named(std::string device) {
    SerialPortEntry port;
    port.device = std::move(device);
    return port;
}

// The FTDX-10's USB bridge: a CP2105 whose first interface is the Enhanced (CAT) port.
inline constexpr std::uint16_t RADIO_USB_VENDOR = 0x10c4;
inline constexpr std::uint16_t RADIO_USB_PRODUCT = 0xea70;
inline constexpr int RADIO_CAT_INTERFACE = 0;

// Best first.
enum class PortKind { RadioCat, Usb, Other, Legacy };

PortKind port_kind(const SerialPortEntry& port);

// The ports best first; ports of one kind keep the order they came in.
std::vector<SerialPortEntry> ordered_ports(std::vector<SerialPortEntry> ports);

// The number of the USB interface that `device` belongs to, read from the kernel's device
// tree under `sys_root`; nothing for a port that is not on USB or a platform that cannot
// tell. Each platform has its own definition.
std::optional<int> usb_interface_number(const std::string& device,
                                        const std::filesystem::path& sys_root = "/sys");

}  // namespace tidewell
