// The soak program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::soak {

struct SoakOptions {
    double seconds = 60;           // how long faults are put on the radio
    std::uint64_t seed = 1;        // picks the faults (and the simulated radio's noise)
    double fault_interval_s = 10;  // mean quiet time between two faults
    double warmup_s = -1;          // memory judged from here on; negative: a fifth of the run
    double stall_limit_s = 5;      // a UI thread quiet for longer has stalled
    double recovery_limit_s = 30;  // the window must be polling again this soon after a return
    double clear_log_s = 60;       // press "Clear Log" this often; 0 keeps every line
    std::string rigsim;            // the simulator program; empty: the one built beside us
    // The simulated radio has the real FTDX-10's habits (refused levels, the odd "?;" or
    // late reply, auto information, a slow band recall), seeded by `seed`.
    bool realistic = false;

    // The warm-up actually used.
    double warmup() const;
};

extern const char* const SOAK_USAGE;

// Reads the arguments (without the program name). Returns nothing and sets `error` for
// a bad command line; sets `help` when --help was asked for.
std::optional<SoakOptions> parse_soak_options(const std::vector<std::string>& args,
                                              std::string& error, bool& help);

}  // namespace tidewell::soak
