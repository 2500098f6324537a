// Help for the most common first failure with a USB serial adapter: the system refuses to
// open the port because this user is not in the group that owns it.
#pragma once

#include <exception>
#include <string>

namespace tidewell {

// The group whose members may read and write `device`: the device's own group when that
// group has read and write access and is not the superuser's, otherwise "dialout" (the
// group Debian and most other systems give serial ports).
std::string serial_access_group(const std::string& device);

// One plain line telling the operator which group to join for `device` and that a new
// login is needed before it counts.
std::string serial_access_help(const std::string& device);

// The help line for a failed connect to `device`, or "" when the failure was not a refusal
// for lack of permission (there is nothing useful to add then).
std::string connect_failure_help(const std::exception& error, const std::string& device);

}  // namespace tidewell
