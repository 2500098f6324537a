// Which group to join is read from the device itself where it can be, since systems differ
// (dialout on Debian and Fedora, uucp on Arch); a device that cannot be read, or whose
// group gives no access, falls back to the common name.
#include "app/serial_access_help.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "radio/errors.h"

namespace tidewell {

namespace {

constexpr const char* COMMON_SERIAL_GROUP = "dialout";

std::string user_name() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    return "$USER";  // still right when pasted into a shell
}

}  // namespace

std::string serial_access_group(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) return COMMON_SERIAL_GROUP;
    const bool group_reads_and_writes = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    if (!group_reads_and_writes || info.st_gid == 0) return COMMON_SERIAL_GROUP;
    const group* entry = ::getgrgid(info.st_gid);
    if (!entry || !entry->gr_name || !*entry->gr_name) return COMMON_SERIAL_GROUP;
    return entry->gr_name;
}

std::string serial_access_help(const std::string& device) {
    const std::string group = serial_access_group(device);
    return "Serial port access: add your user to the group " + group + " (sudo usermod -aG " +
           group + " " + user_name() +
           "), then log out and in again; the new group counts only after a new login.";
}

std::string connect_failure_help(const std::exception& error, const std::string& device) {
    if (!dynamic_cast<const PortAccessDeniedError*>(&error)) return {};
    return serial_access_help(device);
}

}  // namespace tidewell
