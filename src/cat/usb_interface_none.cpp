// Systems whose port listing does not tell USB interfaces: the port's description decides.
#include "cat/serial_port_list.h"

namespace tidewell {

std::optional<int> usb_interface_number(const std::string&, const std::filesystem::path&) {
    return std::nullopt;
}

}  // namespace tidewell
