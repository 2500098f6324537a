// The POSIX serial port on its own, for callers that need termios specifically (tests and
// tools on pseudo-terminals); everyone else opens open_system_port().
#pragma once

#include "cat/serial_port.h"

namespace tidewell {

std::unique_ptr<SerialPort> open_termios_port(const std::string& name, int baud);

}  // namespace tidewell
