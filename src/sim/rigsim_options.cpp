/*
 * Walks the argument list once from left to right, writing plain settings straight into the
 * caller's options while the habit choices wait in locals. The habits are put together only after
 * the last argument, so a share or seed can be given before or after the preset it adjusts. Help,
 * or the first argument that cannot be taken, ends the walk at once with a text and an exit
 * status. In that case the options may be partly filled and their habits are still untouched.
 */
#include "sim/rigsim_options.h"

#include <optional>

#include "sim/rigsim_control.h"

namespace tidewell {

// The blank line at the end separates this text from the control commands that --help appends. An
// option added to the loop below has to be listed here by hand.
const std::string_view RIGSIM_USAGE =
    "Usage: tidewell-rigsim [--link PATH] [--seed N] [--no-jitter] [--verbose] [--quiet]\n"
    "                       [--realistic] [--mic-refusal] [--am-power-limit]\n"
    "                       [--ftdx10-meter-select] [--slow-band-recall]\n"
    "                       [--refuse-reads PCT] [--late-replies PCT] [--habit-seed N]\n"
    "                       [--auto-info]\n"
    "\n"
    "Serves a simulated Yaesu FTDX-10 on a pseudo-terminal. The first line on stdout is\n"
    "the slave path to open; after \"return\" the new path follows on its own line.\n"
    "SIGINT or SIGTERM ends it (exit status 0).\n"
    "\n"
    "  --link PATH            keep PATH as a symlink to the current slave (removed while\n"
    "                         unplugged)\n"
    "  --seed N               seed of the S-meter and meter jitter (default 1)\n"
    "  --no-jitter            exact readings\n"
    "  --verbose              a stderr line per CAT command served and per control command\n"
    "  --quiet                no start-up line on stderr\n"
    "\n"
    "The real radio's habits, all off unless chosen here or by control commands:\n"
    "  --realistic            every habit below, 2 % refused reads, 2 % late replies, and\n"
    "                         auto information on, as another program may leave the radio\n"
    "  --mic-refusal          MG refused (\"?;\") while the VFO is in CW or RTTY\n"
    "  --am-power-limit       PC above 25 W refused while the VFO is in AM\n"
    "  --ftdx10-meter-select  meter selection as MS{m}0 (SWR is MS30); MS0{n} refused\n"
    "  --slow-band-recall     BS recalls the band 0.5 s later, overwriting a frequency or\n"
    "                         mode sent meanwhile\n"
    "  --refuse-reads PCT     answer \"?;\" to PCT % of reads, at random\n"
    "  --late-replies PCT     send PCT % of replies 300 ms late, at random\n"
    "  --habit-seed N         seed of those random choices (default 1)\n"
    "  --auto-info            auto information on (AI1): frequency and mode changes are\n"
    "                         reported by unsolicited FA/FB/MD lines\n"
    "\n";

namespace {

// Status 2 is nonzero, so main() prints the text on stderr and exits with it. The usage is added
// on request; a bad value gets one line only.
OptionsOutcome complaint(std::string text, bool with_usage = false) {
    text = "tidewell-rigsim: " + text + "\n";
    if (with_usage) text += "\n" + std::string(RIGSIM_USAGE);
    return {false, 2, std::move(text)};
}

}  // namespace

OptionsOutcome read_rigsim_options(const std::vector<std::string>& args, RigsimOptions& options) {
    bool realistic = false;
    std::optional<std::uint64_t> habit_seed;
    std::optional<double> refuse_reads;
    std::optional<double> late_replies;
    Habits chosen;  // habits named one by one
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Null when the option is the last argument. --link then matches no branch and ends as an
        // unknown option, while the seed and percent options report what they take.
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            // Arguments are judged in order: "--help --bogus" prints the help with status 0,
            // "--bogus --help" is a complaint.
            return {false, 0, std::string(RIGSIM_USAGE) + std::string(CONTROL_HELP)};
        } else if (arg == "--link" && value) {
            options.link_path = *value;
            // Steps over the value, which the next pass would otherwise read as an option.
            ++i;
        } else if (arg == "--seed" || arg == "--habit-seed") {
            // A missing value and a malformed one both become nullopt, so one check refuses both.
            const auto seed = value ? parse_whole_number(*value) : std::nullopt;
            if (!seed) return complaint(arg + " takes a whole number");
            if (arg == "--seed") {
                options.seed = *seed;
            } else {
                habit_seed = *seed;
            }
            ++i;
        } else if (arg == "--refuse-reads" || arg == "--late-replies") {
            const auto percent = value ? parse_percent(*value) : std::nullopt;
            if (!percent) return complaint(arg + " takes a percent from 0 to 100");
            (arg == "--refuse-reads" ? refuse_reads : late_replies) = *percent;
            ++i;
        } else if (arg == "--no-jitter") {
            options.jitter = false;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--realistic") {
            realistic = true;
        } else if (arg == "--mic-refusal") {
            chosen.mic_refused_in_cw_rtty = true;
        } else if (arg == "--am-power-limit") {
            chosen.am_power_limit = true;
        } else if (arg == "--ftdx10-meter-select") {
            chosen.ftdx10_meter_select = true;
        } else if (arg == "--slow-band-recall") {
            chosen.slow_band_recall = true;
        } else if (arg == "--auto-info") {
            options.auto_information = true;
        } else {
            return complaint("unknown option " + arg, true);
        }
    }
    // The preset replaces the habits named singly instead of merging with them. The shares and the
    // seed are kept outside `chosen`, so they survive this choice.
    Habits habits = realistic ? Habits::realistic() : chosen;
    if (realistic) options.auto_information = true;
    // A share or seed given explicitly wins over --realistic's, whatever the order.
    if (refuse_reads) habits.refuse_read_percent = *refuse_reads;
    // Tests whether the option was given, not its value: "--late-replies 0 --realistic" gives 0 %
    // late replies and keeps the preset's 2 % refused reads.
    if (late_replies) habits.late_reply_percent = *late_replies;
    if (habit_seed) habits.seed = *habit_seed;
    options.habits = habits;
    // The default outcome means serve, with status 0 and no text.
    return {};
}

}  // namespace tidewell
