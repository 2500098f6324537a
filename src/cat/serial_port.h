// The serial seam: what the CAT link needs from a port, and nothing more. The real port
// is POSIX termios or the Windows comm API, one source file each, chosen by the build;
// tests use a pseudo-terminal or an in-process port wired to the simulated radio.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell {

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool is_open() const = 0;
    // Throws SerialError; the link ignores a failure here.
    virtual void set_rts(bool asserted) = 0;
    // Drop what waits to be read / to be sent. Throw SerialError on failure.
    virtual void discard_input() = 0;
    virtual void discard_output() = 0;
    // Writes every byte and waits until they have left. Throws PermissionDeniedError when
    // the driver refuses with permission denied, SerialError for anything else (including
    // the 0.25 s write time-out and a hung-up line).
    virtual void write_and_drain(std::string_view bytes) = 0;
    // Everything that has arrived so far, without waiting. Throws SerialError when the
    // other end has hung up, rather than returning empty reads forever.
    virtual std::string read_available() = 0;
    // Idempotent; never throws.
    virtual void close() noexcept = 0;
};

// Opens a port by name at a baud rate with 8N1, no flow control and 0.25 s time-outs.
// Throws SerialError (with the system's wording) when it cannot.
using PortOpener = std::function<std::unique_ptr<SerialPort>(const std::string& name, int baud)>;

// The system's own serial port (a PortOpener): termios on POSIX, where any tty device
// name is taken, and the comm API on Windows, where the name is a COM port ("COM3",
// "COM12", or the device form "\\.\COM12").
std::unique_ptr<SerialPort> open_system_port(const std::string& name, int baud);

}  // namespace tidewell
