/*
 * Turns the argument list into one SoakOptions value, or into an error text that names the
 * argument at fault. Parsing is a single pass from left to right in which an option either stands
 * alone or takes the next argument as its value. Two strict number readers reject text that is not
 * a number from end to end, so a mistyped value stops the program instead of being cut short.
 * Options not given keep the defaults of the struct, and the warm-up default is worked out only
 * when asked for, because it depends on the final run length.
 */
#include "soak/soak_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tidewell::soak {

const char* const SOAK_USAGE =
    "Usage: tidewell-soak [options]\n"
    "\n"
    "Runs the Tidewell window against tidewell-rigsim on a pseudo-terminal, puts random\n"
    "faults on the simulated radio and reports polls, losses, reconnects, the time to\n"
    "reconnect, the UI thread's longest stall and the memory use. Exits 0 when the window\n"
    "kept working, 1 when it did not (stalled UI, no reconnect after the radio returned,\n"
    "a dialog on an automatic path), 2 for a bad command line, 3 when the window hung\n"
    "and the watchdog gave up.\n"
    "\n"
    "  --seconds N          run for N seconds (default 60)\n"
    "  --minutes N          run for N minutes\n"
    "  --seed N             seed of the fault choice and of the radio's noise (default 1)\n"
    "  --fault-interval S   mean quiet time between faults, seconds (default 10)\n"
    "  --warmup S           judge memory growth from S seconds on (default: a fifth of\n"
    "                       the run, at least 10 s and at most 300 s)\n"
    "  --stall-limit S      a UI thread quiet for longer than S seconds has stalled (5)\n"
    "  --recovery-limit S   polling must resume within S seconds of the radio's return (30)\n"
    "  --clear-log S        press Clear Log every S seconds, 0 = never (60); the log area\n"
    "                       keeps every line until cleared, by design\n"
    "  --rigsim PATH        the simulator program (default: the one built with this one)\n"
    "  --realistic          give the simulated radio the real FTDX-10's habits (refused\n"
    "                       levels, the odd \"?;\" or late reply, auto information, a\n"
    "                       slow band recall), seeded by --seed\n"
    "  --help               this text\n";

namespace {

// Reads a finite decimal number; `zero_ok` decides whether 0 is accepted too, for options where 0
// has a meaning of its own.
std::optional<double> positive_number(const std::string& text, bool zero_ok) {
    // For an empty text strtod stops at its start, which is also its end, so the check below would
    // take it as a valid 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Stopping before the end means trailing text, as in "10s". strtod also accepts "inf" and
    // "nan" and turns "1e999" into infinity, hence the test for a finite value.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    if (value < 0 || (value == 0 && !zero_ok)) return std::nullopt;
    return value;
}

// from_chars skips no blanks and takes no sign for an unsigned type, so " 7", "+7" and "-7" are
// refused. A number beyond 64 bits sets `ec` instead of wrapping round.
std::optional<std::uint64_t> whole_number(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Negative means not given, so an explicit 0 is honoured. Otherwise a 60 s run gives 12 s, a 30 s
// run is raised from 6 to 10 s, and an hour is cut from 720 to 300 s.
double SoakOptions::warmup() const {
    if (warmup_s >= 0) return warmup_s;
    return std::clamp(seconds / 5.0, 10.0, 300.0);
}

std::optional<SoakOptions> parse_soak_options(const std::vector<std::string>& args,
                                              std::string& error, bool& help) {
    SoakOptions options;
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            // Returns at once, so arguments after --help are not checked; a mistake before it has
            // already ended the parse with an error.
            return options;
        }
        if (arg == "--realistic") {
            options.realistic = true;
            continue;
        }
        // Options without a value must be handled above this point, or they would be refused as
        // the last argument. An unknown option in last place ends here too, hence the double
        // wording.
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + arg;
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like, even if it begins with dashes. When
        // an option is repeated, the later value replaces the earlier one.
        const std::string& value = args[++i];
        const auto bad = [&] {
            error = arg + " does not take \"" + value + "\"";
            return std::nullopt;
        };
        if (arg == "--seconds" || arg == "--minutes") {
            const auto n = positive_number(value, false);
            if (!n) return bad();
            options.seconds = arg == "--minutes" ? *n * 60.0 : *n;
        } else if (arg == "--seed") {
            const auto n = whole_number(value);
            if (!n) return bad();
            options.seed = *n;
        } else if (arg == "--fault-interval") {
            const auto n = positive_number(value, false);
            if (!n) return bad();
            options.fault_interval_s = *n;
        } else if (arg == "--warmup") {
            // Zero is allowed here and means that memory is judged from the start of the run.
            const auto n = positive_number(value, true);
            if (!n) return bad();
            options.warmup_s = *n;
        } else if (arg == "--stall-limit") {
            const auto n = positive_number(value, false);
            if (!n) return bad();
            options.stall_limit_s = *n;
        } else if (arg == "--recovery-limit") {
            const auto n = positive_number(value, false);
            if (!n) return bad();
            options.recovery_limit_s = *n;
        } else if (arg == "--clear-log") {
            const auto n = positive_number(value, true);
            if (!n) return bad();
            options.clear_log_s = *n;
        } else if (arg == "--rigsim") {
            options.rigsim = value;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace tidewell::soak
