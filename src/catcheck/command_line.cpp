/*
 * Turns the program's arguments into a CommandLine, or into one sentence that says why they are
 * wrong. A single pass goes from left to right and ends at the first mistake or at a request for
 * help, so the result may be only partly filled then. Options and the port may come in any order,
 * which is why a missing port is noticed only after the loop.
 */
#include "catcheck/command_line.h"

#include <cmath>
#include <cstdlib>

#include "catcheck/report.h"

namespace tidewell::catcheck {

namespace {

// The FTDX-10's CAT rates (its CAT RATE menu).
constexpr int BAUD_RATES[] = {4800, 9600, 19200, 38400};
// Polling longer than this says nothing more about the radio.
constexpr double MAX_POLL_SECONDS = 600.0;

// The whole text must be a finite number: "20s" fails because strtod stops before the end, and
// "nan", "inf" and the overflowing "1e999" fail the finite test. Empty text is turned away first,
// since there the end pointer would equal the end of the text and the result would pass as 0.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// The rates, limits and defaults are spelled out by hand, so a change to BAUD_RATES or to a
// default needs the same change here.
const std::string_view USAGE =
    "Usage: tidewell-catcheck PORT [--baud N] [--report FILE] [--poll-seconds N]\n"
    "\n"
    "Checks how the Yaesu FTDX-10 on PORT (for example /dev/ttyUSB0) answers the CAT\n"
    "commands whose behaviour Tidewell could only assume, and writes a plain-text report\n"
    "to send to the Tidewell developers. It never transmits and does not run while the\n"
    "radio transmits. It puts back everything it changes (VFO frequencies and modes, the\n"
    "active VFO, the meter selection, mic gain, auto information), also when it is\n"
    "stopped with Ctrl+C or the cable is pulled; what it cannot put back, the report\n"
    "tells how to set by hand. Close Tidewell and other CAT programs first. It takes\n"
    "about a minute.\n"
    "\n"
    "  --baud N          the radio's CAT RATE: 4800, 9600, 19200 or 38400 (default 38400)\n"
    "  --report FILE     where the report goes (default tidewell-catcheck-report.txt in\n"
    "                    the current folder); an existing file is never overwritten: a\n"
    "                    number is added to the name\n"
    "  --poll-seconds N  how long to poll the radio the way Tidewell does (default 20;\n"
    "                    0 leaves that out)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 the check ran and everything is as it was found; 1 it stopped early\n"
    "and everything is as it was found; 2 wrong arguments, or the port could not be\n"
    "opened; 3 it did not start (not an FTDX-10, or the radio transmits); 4 something\n"
    "could not be put back (the report says what and how).\n";

std::optional<std::string> parse_command_line(const std::vector<std::string>& arguments,
                                              CommandLine& out) {
    // A reused object must not carry over an earlier port, which would make the new one look like
    // a second.
    out = CommandLine{};
    out.report = std::string(DEFAULT_REPORT);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        if (arg == "--help" || arg == "-h") {
            // Help wins over a missing port and over whatever follows it, so the caller has to
            // look at help before it uses the port.
            out.help = true;
            return std::nullopt;
        }
        if (arg == "--baud" || arg == "--report" || arg == "--poll-seconds") {
            if (!has_value) return arg + " needs a value";
            // The next argument is consumed whatever it looks like, so "-5" after --poll-seconds
            // reaches the range test instead of being called an unknown option.
            const std::string& value = arguments[++i];
            if (arg == "--report") {
                if (value.empty()) return "--report needs a file name";
                out.report = value;
                continue;
            }
            const auto parsed = number(value);
            if (arg == "--baud") {
                bool known = false;
                // The comparison is between numbers, not texts: "9600.0" is accepted and "9600.5"
                // is not. Text that is no number matches no rate.
                for (int rate : BAUD_RATES) known = known || (parsed && *parsed == rate);
                if (!known) {
                    return "--baud takes the radio's CAT rate: 4800, 9600, 19200 or 38400 (not " +
                           value + ")";
                }
                out.check.baud = static_cast<int>(*parsed);
            } else {
                // Both ends are allowed. The empty case comes first because the two comparisons
                // read the value.
                if (!parsed || *parsed < 0 || *parsed > MAX_POLL_SECONDS) {
                    return "--poll-seconds takes a number of seconds from 0 to 600 (not " + value +
                           ")";
                }
                out.check.poll_seconds = *parsed;
            }
            continue;
        }
        // A lone "-" is not an option and is taken as the port's name.
        if (arg.starts_with("-") && arg.size() > 1) return "unknown option " + arg;
        if (!out.check.port.empty()) return "one port only (" + out.check.port + " and " + arg + ")";
        out.check.port = arg;
    }
    if (out.check.port.empty()) return "which port? Name the radio's CAT port, e.g. /dev/ttyUSB0";
    return std::nullopt;
}

}  // namespace tidewell::catcheck
