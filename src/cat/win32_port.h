// The Windows serial port's name rule, on its own so it can be tested.
#pragma once

#include <string>

namespace tidewell {

// The device path CreateFile needs for a port name: "COM12" (any letter case) and
// "\\.\COM12" both give "\\.\COM12", the prefix being what makes numbers above 9 work; any
// other single-component device path ("\\.\CNCA0" of a virtual port driver) is taken as
// given and must prove itself a serial device once open. Empty for every other name.
std::wstring serial_device_path(const std::string& name);

}  // namespace tidewell
