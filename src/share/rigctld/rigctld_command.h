// One line of Hamlib's rigctld text protocol, parsed: the command (short letter or
// backslash long name), its arguments, and whether the client asked for the extended
// response form (a leading "+", ";", "|" or ",").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

enum class RigctldOp {
    GetFreq, SetFreq, GetMode, SetMode, GetVfo, SetVfo, GetSplitVfo, SetSplitVfo,
    GetSplitFreq, SetSplitFreq, GetSplitMode, SetSplitMode, GetPtt, SetPtt, GetLevel, SetLevel,
    GetInfo, Quit, DumpState, ChkVfo, GetPowerstat, SetPowerstat, GetLockMode, SetLockMode,
    GetVfoInfo, SetVfoOpt, DumpCaps,
};

struct RigctldCommand {
    char letter;                  // 0 when only the long name exists
    std::string_view long_name;   // without the backslash
    RigctldOp op;
    int min_args;
    int max_args;
    bool vfo_target;              // may carry a leading VFO name
};

struct RigctldRequest {
    // 0 for the plain form; the separator of the extended form otherwise ('\n' for "+").
    char separator = 0;
    const RigctldCommand* command = nullptr;  // nullptr: no such command
    std::string name;                         // the command as typed
    std::optional<std::string> vfo;           // a leading VFO name, where one may stand
    std::vector<std::string> args;            // the rest, blank-separated
    bool bad_arguments = false;               // too few or too many for the command

    bool extended() const { return separator != 0; }
};

// Parses one line (its line break already removed; a trailing CR is ignored). Never
// throws; every byte sequence gives a request, possibly of no known command.
RigctldRequest parse_rigctld_line(std::string_view line);

}  // namespace tidewell
