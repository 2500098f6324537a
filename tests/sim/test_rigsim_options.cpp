// The tool's command line: what each option sets, in any order, and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/rigsim_control.h"
#include "sim/rigsim_options.h"

namespace tidewell::testing {
namespace {

// The arguments go to the parser as they stand, with no program name in front. The predicate
// judges the finished options as a whole, so a row can also check what its options must leave
// alone.
struct OptionCase {
    std::vector<std::string> args;
    std::function<bool(const RigsimOptions&)> holds;
};

// Builds an expected value from default habits plus the given changes. Cases compare whole Habits
// values with it, so an option that also disturbs another compared habit fails its row.
Habits with(std::function<void(Habits&)> change) {
    Habits habits;
    change(habits);
    return habits;
}

TEST(RigsimOptions, EachOptionSetsWhatItSays) {
    const std::vector<OptionCase> cases = {
        {{},
         [](const RigsimOptions& o) {
             // An empty command line pins the defaults: jitter on, seed 1, auto information off,
             // no link path.
             return o.habits == Habits{} && !o.auto_information && o.jitter && o.seed == 1 &&
                    o.link_path.empty() && !o.verbose && !o.quiet;
         }},
        {{"--link", "/tmp/ftdx10", "--seed", "42", "--no-jitter", "--verbose", "--quiet"},
         [](const RigsimOptions& o) {
             return o.link_path == "/tmp/ftdx10" && o.seed == 42 && !o.jitter && o.verbose &&
                    o.quiet && o.habits == Habits{};
         }},
        {{"--realistic"},
         [](const RigsimOptions& o) {
             // The preset reaches beyond Habits: auto_information is a separate field, so it needs
             // its own check.
             return o.habits == Habits::realistic() && o.auto_information;
         }},
        {{"--habit-seed", "9", "--realistic"},
         [](const RigsimOptions& o) {
             // The seed comes before the preset on the command line, yet 9 must survive. Reading
             // --realistic may therefore not simply overwrite a seed already given.
             return o.habits == with([](Habits& h) {
                        h = Habits::realistic();
                        h.seed = 9;
                    });
         }},
        {{"--realistic", "--habit-seed", "9", "--refuse-reads", "0", "--late-replies", "10"},
         [](const RigsimOptions& o) {
             // Options after the preset override it one by one. Zero is a real value here, not a
             // sign that the option was absent.
             return o.habits == with([](Habits& h) {
                        h = Habits::realistic();
                        h.seed = 9;
                        h.refuse_read_percent = 0;
                        h.late_reply_percent = 10;
                    });
         }},
        {{"--mic-refusal", "--am-power-limit"},
         [](const RigsimOptions& o) {
             return o.habits == with([](Habits& h) {
                        h.mic_refused_in_cw_rtty = true;
                        h.am_power_limit = true;
                    });
         }},
        {{"--ftdx10-meter-select", "--slow-band-recall", "--habit-seed", "0"},
         [](const RigsimOptions& o) {
             return o.habits == with([](Habits& h) {
                        h.ftdx10_meter_select = true;
                        h.slow_band_recall = true;
                        h.seed = 0;
                    });
         }},
        {{"--refuse-reads", "2.5", "--late-replies", "100"},
         [](const RigsimOptions& o) {
             // Percents may have a fraction, and 100 itself is still allowed; 101 is refused in
             // the next test.
             return o.habits == with([](Habits& h) {
                        h.refuse_read_percent = 2.5;
                        h.late_reply_percent = 100;
                    });
         }},
        {{"--auto-info"},
         [](const RigsimOptions& o) { return o.auto_information && o.habits == Habits{}; }},
    };
    for (const auto& c : cases) {
        // Fresh options for each row keep one command line from leaking into the next.
        RigsimOptions options;
        const OptionsOutcome outcome = read_rigsim_options(c.args, options);
        std::string joined;
        for (const auto& arg : c.args) joined += arg + " ";
        EXPECT_TRUE(outcome.serve) << joined << outcome.text;
        EXPECT_TRUE(c.holds(options)) << joined;
    }
}

TEST(RigsimOptions, BadValuesEndTheToolWithAReason) {
    // A missing value gets the same reason as a bad one, except for --link: with nothing after it,
    // it is reported as an unknown option.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--refuse-reads", "101"}, "--refuse-reads takes a percent from 0 to 100"},
        {{"--refuse-reads", "-1"}, "--refuse-reads takes a percent from 0 to 100"},
        {{"--refuse-reads"}, "--refuse-reads takes a percent from 0 to 100"},
        {{"--late-replies", "lots"}, "--late-replies takes a percent from 0 to 100"},
        {{"--habit-seed", "-3"}, "--habit-seed takes a whole number"},
        {{"--habit-seed", "1.5"}, "--habit-seed takes a whole number"},
        {{"--habit-seed"}, "--habit-seed takes a whole number"},
        {{"--seed", "x"}, "--seed takes a whole number"},
        {{"--realistic", "--frob"}, "unknown option --frob"},
        {{"--link"}, "unknown option --link"},
    };
    for (const auto& [args, reason] : cases) {
        RigsimOptions options;
        const OptionsOutcome outcome = read_rigsim_options(args, options);
        EXPECT_FALSE(outcome.serve) << reason;
        // Status 2 marks a bad command line, as against 0 for help.
        EXPECT_EQ(outcome.status, 2) << reason;
        // Only the start is compared, so more text may follow; the newline pins where the reason
        // ends.
        EXPECT_TRUE(outcome.text.starts_with("tidewell-rigsim: " + reason + "\n")) << outcome.text;
    }
}

TEST(RigsimOptions, HelpListsEveryOptionAndControlLine) {
    RigsimOptions options;
    // Help wins even after another valid option, and ends the tool without serving.
    const OptionsOutcome outcome = read_rigsim_options({"--quiet", "--help"}, options);
    EXPECT_FALSE(outcome.serve);
    EXPECT_EQ(outcome.status, 0);
    // This list is kept by hand, so a new option needs a word here too. PCT and N pin the
    // placeholder shown beside the option.
    for (const char* word :
         {"--link", "--seed", "--no-jitter", "--verbose", "--quiet", "--realistic", "--mic-refusal",
          "--am-power-limit", "--ftdx10-meter-select", "--slow-band-recall", "--refuse-reads PCT",
          "--late-replies PCT", "--habit-seed N", "--auto-info"}) {
        EXPECT_NE(outcome.text.find(word), std::string::npos) << word;
    }
    EXPECT_NE(outcome.text.find(CONTROL_HELP), std::string::npos);
}

}  // namespace
}  // namespace tidewell::testing
