/*
 * Turns one line of text into a request by looking its first word up in a fixed command table. The
 * table also carries the argument limits, and the parser checks only the number of arguments,
 * leaving their meaning to the session. An unknown command or a wrong count is recorded in the
 * request rather than reported here, so the session can still echo what was typed in its error
 * reply.
 */
#include "share/rigctld/rigctld_command.h"

#include <array>

#include "share/hamlib_names.h"

namespace tidewell {

namespace {

using Op = RigctldOp;

// Each row gives letter, long name, operation, least and most arguments, and whether a VFO name
// may come first. Letters are case-sensitive: 'F' sets the frequency and 'f' reads it. The session
// indexes args by these minimums, so lowering one needs a matching check there.
constexpr std::array<RigctldCommand, 28> kCommands{{
    {'F', "set_freq", Op::SetFreq, 1, 1, true},
    {'f', "get_freq", Op::GetFreq, 0, 0, true},
    {'M', "set_mode", Op::SetMode, 1, 2, true},
    {'m', "get_mode", Op::GetMode, 0, 0, true},
    {'V', "set_vfo", Op::SetVfo, 1, 1, false},
    {'v', "get_vfo", Op::GetVfo, 0, 0, false},
    {'S', "set_split_vfo", Op::SetSplitVfo, 1, 2, true},
    {'s', "get_split_vfo", Op::GetSplitVfo, 0, 0, true},
    {'I', "set_split_freq", Op::SetSplitFreq, 1, 1, true},
    {'i', "get_split_freq", Op::GetSplitFreq, 0, 0, true},
    {'X', "set_split_mode", Op::SetSplitMode, 1, 2, true},
    {'x', "get_split_mode", Op::GetSplitMode, 0, 0, true},
    {'T', "set_ptt", Op::SetPtt, 1, 1, true},
    {'t', "get_ptt", Op::GetPtt, 0, 0, true},
    {'L', "set_level", Op::SetLevel, 2, 2, true},
    {'l', "get_level", Op::GetLevel, 1, 1, true},
    {'_', "get_info", Op::GetInfo, 0, 0, false},
    {'q', "quit", Op::Quit, 0, 0, false},
    {'Q', "exit", Op::Quit, 0, 0, false},
    {'1', "dump_caps", Op::DumpCaps, 0, 0, false},
    {0, "dump_state", Op::DumpState, 0, 0, false},
    {0, "chk_vfo", Op::ChkVfo, 0, 0, false},
    {0, "get_powerstat", Op::GetPowerstat, 0, 0, false},
    {0, "set_powerstat", Op::SetPowerstat, 1, 1, false},
    {0, "get_lock_mode", Op::GetLockMode, 0, 0, false},
    {0, "set_lock_mode", Op::SetLockMode, 1, 1, false},
    {0, "get_vfo_info", Op::GetVfoInfo, 0, 1, false},
    {0, "set_vfo_opt", Op::SetVfoOpt, 1, 1, false},
}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator and give no empty words, so a line of blanks yields an
// empty list.
std::vector<std::string> split_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

const RigctldCommand* find_letter(char letter) {
    for (const auto& c : kCommands) {
        // Rows without a letter hold 0; without the first test a NUL byte sent as a command would
        // match one of them.
        if (c.letter != 0 && c.letter == letter) return &c;
    }
    return nullptr;
}

const RigctldCommand* find_long(std::string_view name) {
    for (const auto& c : kCommands) {
        if (c.long_name == name) return &c;
    }
    return nullptr;
}

}  // namespace

RigctldRequest parse_rigctld_line(std::string_view line) {
    RigctldRequest request;
    // The CR has to go first: it is not a blank here, so "f\r" would otherwise be a two-character
    // name that matches nothing.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    if (!line.empty()) {
        switch (line.front()) {
            case '+': request.separator = '\n'; break;
            case ';':
            case '|':
            case ',': request.separator = line.front(); break;
            default: break;
        }
        if (request.separator) line.remove_prefix(1);
    }

    std::vector<std::string> words = split_blanks(line);
    if (words.empty()) return request;
    request.name = words.front();
    // Long names need their backslash and letters must stand alone, so "get_freq" and "f14074000"
    // both end as no known command.
    if (request.name.size() > 1 && request.name.front() == '\\') {
        request.command = find_long(std::string_view(request.name).substr(1));
    } else if (request.name.size() == 1) {
        request.command = find_letter(request.name.front());
    }
    words.erase(words.begin());
    if (!request.command) {
        request.args = std::move(words);
        return request;
    }

    const RigctldCommand& c = *request.command;
    // A leading VFO name where the command may target one ("f VFOB", "l VFOA STRENGTH"):
    // recognised only when the arguments would otherwise be one too many or more than the
    // least, so a mode or level name is never mistaken for it.
    if (c.vfo_target && !words.empty() && static_cast<int>(words.size()) > c.min_args &&
        is_vfo_name(words.front())) {
        // "M VFOB USB" has two words against a minimum of one, so VFOB is taken out and USB
        // remains as the mode. "S VFOB" has just its minimum, so the word stays an argument.
        request.vfo = words.front();
        words.erase(words.begin());
    }
    // Counted after the VFO name is taken out, so that name never uses up a place among the
    // arguments.
    request.bad_arguments = static_cast<int>(words.size()) < c.min_args ||
                            static_cast<int>(words.size()) > c.max_args;
    request.args = std::move(words);
    return request;
}

}  // namespace tidewell
