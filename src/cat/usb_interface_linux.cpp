// Linux: the kernel's device tree tells which USB interface a tty belongs to.
#include <fstream>
#include <system_error>

#include "cat/serial_port_list.h"

namespace tidewell {

namespace fs = std::filesystem;

std::optional<int> usb_interface_number(const std::string& device, const fs::path& sys_root) {
    std::error_code error;
    // A stable alias (/dev/serial/by-id/…) names the same tty as the node it links to.
    fs::path node = fs::canonical(device, error);
    if (error) node = device;
    const fs::path tty_dir = sys_root / "class" / "tty" / node.filename();
    fs::path dir = fs::canonical(tty_dir / "device", error);
    if (error) return std::nullopt;
    // A USB serial adapter's port sits below its interface (…/1-2:1.0/ttyUSB0), a modem's
    // tty is the interface itself (…/1-2:1.0); above that is the USB device, then hubs.
    for (int level = 0; level < 3 && dir.has_relative_path(); ++level, dir = dir.parent_path()) {
        std::ifstream file(dir / "bInterfaceNumber");
        if (!file) {
            if (fs::exists(dir / "idVendor", error)) return std::nullopt;  // past the interface
            continue;
        }
        std::string text;
        file >> text;
        try {
            std::size_t used = 0;
            const int number = std::stoi(text, &used, 16);
            if (used == text.size() && number >= 0) return number;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tidewell
