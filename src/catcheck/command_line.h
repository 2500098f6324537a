// tidewell-catcheck's command line: PORT [--baud N] [--report FILE] [--poll-seconds N].
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/catcheck.h"

namespace tidewell::catcheck {

struct CommandLine {
    CheckOptions check;
    std::string report;  // the requested report file
    bool help = false;
};

extern const std::string_view USAGE;

// The arguments after the program's name. Returns why they are wrong, or nothing.
std::optional<std::string> parse_command_line(const std::vector<std::string>& arguments,
                                              CommandLine& out);

}  // namespace tidewell::catcheck
