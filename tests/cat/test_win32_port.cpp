// The Windows serial port without a device: which names it takes, and how it refuses the
// rest. The round trip over a real COM device runs from scripts/windows-check.sh, where
// Wine maps a COM name onto the simulated radio's pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "cat/serial_port.h"
#include "cat/win32_port.h"
#include "radio/errors.h"

namespace tidewell {
namespace {

std::string open_error(const std::string& name, int baud = 38400) {
    try {
        open_system_port(name, baud);
    } catch (const SerialError& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(Win32PortNames, ComNamesOfAnyNumberBecomeDevicePaths) {
    struct Case {
        const char* name;
        const wchar_t* path;
    };
    const Case cases[] = {
        {"COM1", L"\\\\.\\COM1"},
        {"COM9", L"\\\\.\\COM9"},
        {"COM10", L"\\\\.\\COM10"},  // needs the prefix: "COM10" alone is a file name
        {"COM256", L"\\\\.\\COM256"},
        {"com12", L"\\\\.\\com12"},
        {"\\\\.\\COM12", L"\\\\.\\COM12"},
        {"\\\\.\\CNCA0", L"\\\\.\\CNCA0"},  // a virtual port driver's own name
    };
    for (const auto& c : cases) EXPECT_EQ(serial_device_path(c.name), c.path) << c.name;
}

TEST(Win32PortNames, OtherNamesAreRefusedWithAClearError) {
    const char* names[] = {"",        "COM",         "COM0",         "COM01",
                           "COMX",    "COM1a",       "COM1 ",        "COM1234",
                           "LPT1",    "NUL",         "/dev/ttyUSB0", "C:\\radio\\COM3",
                           "\\\\.\\", "\\\\.\\a\\b", "\\\\?\\C:\\x"};
    for (const char* name : names) {
        EXPECT_EQ(serial_device_path(name), L"") << name;
        EXPECT_EQ(open_error(name), std::string("could not open port ") + name +
                                        ": not a serial port name (COM1, COM2, …)");
    }
}

TEST(Win32PortOpen, DevicesThatAreNotSerialPortsAreRefused) {
    EXPECT_EQ(open_error("\\\\.\\NUL"), "could not open port \\\\.\\NUL: not a serial device");
}

TEST(Win32PortOpen, AMissingPortGivesTheSystemReason) {
    const std::string text = open_error("COM199");
    const std::string prefix = "could not open port COM199: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_EQ(text.find("serial port name"), std::string::npos) << text;
}

TEST(Win32PortOpen, BaudRatesBelowOneAreRefused) {
    EXPECT_EQ(open_error("COM1", 0), "Unsupported baud rate: 0");
}

}  // namespace
}  // namespace tidewell
