// The simulator tool's control channel: one text command per line, read from stdin, that
// switches faults and works the radio's own controls while a client is connected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/sim_radio.h"

namespace tidewell {

struct ControlResult {
    // What the tool has to do beyond changing the radio: pulling or plugging the cable
    // closes or reopens its pseudo-terminal.
    enum class Action { None, HangUp, Return };

    bool ok = true;
    std::string message;  // acknowledgement, or why the line was refused
    bool report = false;  // the message is output the line asked for ("status", "help")
    Action action = Action::None;
};

// The command list shown by --help and the "help" command.
extern const std::string_view CONTROL_HELP;

// Applies one control line to the radio. Blank lines and lines starting with "#" do
// nothing; keywords are case-insensitive.
ControlResult apply_control_line(SimRadio& radio, std::string_view line);

// A one-line summary of the radio, its faults, habits and auto information, for "status".
std::string describe(SimRadio& radio);

// The values the habit lines and options take, shared so both refuse the same text: a
// percent is a real number from 0 to 100 ("2", "0.5"), a seed a whole number that fits
// 64 bits, without sign or blanks.
std::optional<double> parse_percent(std::string_view text);
std::optional<std::uint64_t> parse_whole_number(std::string_view text);

}  // namespace tidewell
