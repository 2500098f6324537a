// The command line of tidewell-rigsim, read into settings the tool applies before it starts
// serving. Kept apart from main() so the reading can be tested without starting the tool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_habits.h"

namespace tidewell {

struct RigsimOptions {
    std::string link_path;          // --link
    bool verbose = false;           // --verbose
    bool quiet = false;             // --quiet
    std::uint64_t seed = 1;         // --seed: the S-meter and meter jitter
    bool jitter = true;             // --no-jitter
    Habits habits;                  // --realistic, --mic-refusal, ... --habit-seed
    bool auto_information = false;  // --auto-info, --realistic
};

// What reading the command line decided: serve, or end at once with `status` after
// printing `text` (the help on standard output, a complaint on standard error).
struct OptionsOutcome {
    bool serve = true;
    int status = 0;
    std::string text;
};

// Usage and option list, printed by --help before the control commands.
extern const std::string_view RIGSIM_USAGE;

// `args` are the arguments after the program's name. Options may come in any order: a
// --habit-seed holds whether it comes before or after --realistic.
OptionsOutcome read_rigsim_options(const std::vector<std::string>& args, RigsimOptions& options);

}  // namespace tidewell
