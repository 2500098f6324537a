/*
 * Ranks serial ports by sorting them on a kind worked out from their USB numbers, description and
 * device name. port_kind() runs its tests in a fixed order and the first match wins;
 * ordered_ports() compares the results, so the order in which PortKind declares its values is the
 * ranking itself.
 */
#include "cat/serial_port_list.h"

#include <algorithm>
#include <cctype>

namespace tidewell {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string base_name(const std::string& device) {
    // "/dev/ttyUSB0" gives "ttyUSB0"; "COM3" has no separator and is kept whole.
    const auto slash = device.find_last_of("/\\");
    return slash == std::string::npos ? device : device.substr(slash + 1);
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// ttyS0, ttyS1, …: UARTs on the motherboard (or their empty stand-ins), never the radio.
bool is_legacy_uart(const std::string& name) {
    // The bare "ttyS" is ruled out here because all_of() is true for an empty range; "ttySAC0"
    // fails below on its letters.
    if (!starts_with(name, "ttyS") || name.size() == 4) return false;
    return std::all_of(name.begin() + 4, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

PortKind port_kind(const SerialPortEntry& port) {
    const bool radio_bridge =
        port.usb_vendor == RADIO_USB_VENDOR && port.usb_product == RADIO_USB_PRODUCT;
    if (radio_bridge && port.usb_interface == RADIO_CAT_INTERFACE) return PortKind::RadioCat;
    // Where the interface number is not told (Windows), the driver names the port.
    if (port.usb_interface == std::nullopt &&
        lower(port.description).find("enhanced com port") != std::string::npos)
        return PortKind::RadioCat;
    const std::string name = base_name(port.device);
    // The radio bridge's other interface lands here too, since it carries a USB vendor.
    if (port.usb_vendor || starts_with(name, "ttyUSB") || starts_with(name, "ttyACM"))
        return PortKind::Usb;
    if (is_legacy_uart(name)) return PortKind::Legacy;
    return PortKind::Other;
}

std::vector<SerialPortEntry> ordered_ports(std::vector<SerialPortEntry> ports) {
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SerialPortEntry& a, const SerialPortEntry& b) {
                         return port_kind(a) < port_kind(b);
                     });
    return ports;
}

}  // namespace tidewell
