// The transmit time-out against a radio that stays keyed: MOX-off goes out no later than
// one poll cycle after the limit and again on every snapshot until the radio reads MOX
// off, also while the scanner tunes the radio and while an initial readout reads it.
// Times are clock times (the harness clock runs faster than the wall).
#include <gtest/gtest.h>

#include <QSpinBox>
#include <cstdint>
#include <memory>

#include "reliability_fixture.h"

namespace tidewell::testing {
namespace {

constexpr int TIMEOUT_S = 5;  // the smallest the spin box offers
constexpr int REFUSED = 2;    // MOX-off commands the radio ignores before it drops MOX
// Slack for observing the window between event-loop turns, in clock seconds.
constexpr double SLACK_S = 0.5;
// A poll cycle in transmit is about 3 s (21 reads, the meter reads, 0.8 s pause, the
// fast reads in between); a readout inside it takes it to about 6.5 s, a scan's steps at
// its read boundaries to about 7.5 s. The clock runs 20 times faster than the wall, so a
// busy machine's scheduling adds seconds to that (11 s seen with four runs on two cores).
// Nothing may stretch it beyond this.
constexpr double LONGEST_SANE_CYCLE_S = 12.0;

struct TxContext {
    const char* name;
    // Puts the window to work before the radio is keyed.
    std::function<void(AppHarness&)> begin;
    // Runs on every turn of the event loop while the radio transmits.
    std::function<void(AppHarness&)> keep_up;
    // Checks the work still went on and ends it.
    std::function<void(AppHarness&)> end;
};

std::ostream& operator<<(std::ostream& out, const TxContext& c) {
    return out << c.name;
}

// A new readout as soon as a poll snapshot has come in since the last one ended, so one
// runs in every poll cycle. The readout is one unit on the station: readouts back to back
// would hold the polls for good, which the window never does (it reads out once per
// connect).
TxContext reading_out() {
    struct Pace {
        bool running = false;
        int loaded = 0;
        std::uint64_t snapshots_at_end = 0;
        int loaded_at_begin = 0;
    };
    auto pace = std::make_shared<Pace>();
    const auto loaded = [](AppHarness& h) {
        return h.count_logged("Initial connect readout loaded from radio.");
    };
    return {"while_reading_out",
            [pace, loaded](AppHarness& h) {
                const int now = loaded(h);
                *pace = Pace{false, now, h.app().station().record().snapshots, now};
            },
            [pace, loaded](AppHarness& h) {
                const std::uint64_t snapshots = h.app().station().record().snapshots;
                if (pace->running && loaded(h) > pace->loaded) {
                    pace->running = false;
                    pace->loaded = loaded(h);
                    pace->snapshots_at_end = snapshots;
                }
                if (!pace->running && snapshots > pace->snapshots_at_end) {
                    h.app().initial_readout()._refresh_initial_readout("connect");
                    pace->running = true;
                }
            },
            [loaded, pace](AppHarness& h) {
                EXPECT_GE(loaded(h) - pace->loaded_at_begin, 2);
                EXPECT_FALSE(h.logged_prefix("Initial connect snapshot failed"));
            }};
}

const TxContext CONTEXTS[] = {
    {"alone", [](AppHarness&) {}, [](AppHarness&) {}, [](AppHarness&) {}},
    {"while_scanning",
     [](AppHarness& h) {
         h.click("scanStartButton");
         ASSERT_EQ(h.vars().scan_status_var.get(), "Scanning…");
     },
     [](AppHarness&) {},
     [](AppHarness& h) {
         EXPECT_NE(h.vars().scan_status_var.get(), "Idle") << "the run went on throughout";
         EXPECT_FALSE(h.logged_prefix("Scanner tune error"));
         h.click("scanStopButton");
         EXPECT_TRUE(h.pump_until([&] { return h.vars().scan_status_var.get() == "Idle"; }));
     }},
    reading_out(),
};

class TxSafety : public ::testing::TestWithParam<TxContext> {};

TEST_P(TxSafety, MoxHeldOnIsCutWithinOneCycleOfTheLimitAndUntilItReadsOff) {
    const TxContext& c = GetParam();
    AppHarness h;
    const DumpLogOnFailure dump([&h] { return h.log_messages(); });
    ASSERT_TRUE(start_live(h));
    auto* seconds = h.widget<QSpinBox>("txTimeoutSeconds");
    ASSERT_NE(seconds, nullptr);
    seconds->setValue(TIMEOUT_S);
    h.click("txTimeoutEnable");
    ASSERT_TRUE(h.vars().tx_timeout_enabled_var.get());
    c.begin(h);
    if (::testing::Test::HasFatalFailure()) return;

    LinkWatch link(h);
    UiWatch ui(h.app());
    ScaledClock& clock = h.clock();
    h.radio().add_error_command("MX0");  // the radio keeps MOX on...
    const double keyed_at = clock.now();
    h.radio().set_mox(true);

    // Watch the window and the radio turn by turn of the event loop.
    std::optional<double> first_seen, off_at;
    std::vector<double> mox_off_sent;
    const auto watch = [&] {
        c.keep_up(h);
        const double now = clock.now();
        if (!first_seen && h.vars().rx_tx_var.get() == "TX") first_seen = now;
        // The radio's state first: a MOX off it took is then among the commands counted.
        const bool radio_off = !h.radio().state().mox;
        const int sent = h.count_received("MX0;");
        while (static_cast<int>(mox_off_sent.size()) < sent) mox_off_sent.push_back(now);
        if (sent >= REFUSED) h.radio().clear_error_commands();  // ...until it has ignored two
        if (!off_at && radio_off) off_at = now;
    };
    ASSERT_TRUE(h.pump_until(
        [&] {
            watch();
            return off_at && h.vars().rx_tx_var.get() == "RX";
        },
        8000));
    const int sent_at_rx = static_cast<int>(mox_off_sent.size());
    const double cycle = link.longest_cycle();
    // Two more cycles: MOX reads off, so the time-out is idle again.
    h.pump_until(
        [&] {
            watch();
            return false;
        },
        static_cast<int>(2 * cycle / clock.scale() * 1000) + 100);
    c.end(h);
    link.stop();

    ASSERT_TRUE(first_seen.has_value());
    ASSERT_GE(mox_off_sent.size(), static_cast<std::size_t>(REFUSED + 1));
    // The times are those at which the event loop noticed, which on a busy machine can be
    // late by as much as the longest stall of the UI thread seen during the run.
    const double slack = SLACK_S + ui.longest_gap_ms() / 1000.0 * clock.scale();
    RecordProperty("slack_s", std::to_string(slack));
    RecordProperty("cycle_s", std::to_string(cycle));
    RecordProperty("first_mox_off_after_limit_s",
                   std::to_string(mox_off_sent[0] - *first_seen - TIMEOUT_S));
    RecordProperty("keyed_to_off_s", std::to_string(*off_at - keyed_at));
    EXPECT_GT(cycle, 1.0);
    EXPECT_LT(cycle, LONGEST_SANE_CYCLE_S);

    // The window saw MOX with the first snapshot that began after the keying (up to a
    // cycle away, plus that snapshot's own reading); the limit counts from there.
    EXPECT_LE(*first_seen - keyed_at, 2 * cycle + slack);
    // Never early, and at the latest one cycle after the limit.
    EXPECT_GE(mox_off_sent[0] - *first_seen, TIMEOUT_S - slack);
    EXPECT_LE(mox_off_sent[0] - *first_seen, TIMEOUT_S + cycle + slack);
    // Repeated on every snapshot while MOX stays on: each try within a cycle of the last,
    // and the radio's MOX goes off with the first try it takes.
    for (std::size_t i = 1; i <= static_cast<std::size_t>(REFUSED); ++i)
        EXPECT_LE(mox_off_sent[i] - mox_off_sent[i - 1], cycle + slack) << "try " << i;
    EXPECT_GE(*off_at, mox_off_sent[REFUSED]);
    // Keying to MOX off: seen, the limit and a cycle, then one cycle per ignored try.
    EXPECT_LE(*off_at - keyed_at,
              (2 * cycle) + (TIMEOUT_S + cycle) + REFUSED * cycle + (REFUSED + 2) * slack);
    EXPECT_FALSE(h.radio().state().mox);
    // Once MOX reads off it stops; a snapshot read just before the radio took the
    // command (the poller's, or a readout's) may ask once more.
    EXPECT_LE(static_cast<int>(mox_off_sent.size()) - (REFUSED + 1), 2);
    // Once the window shows RX again, nothing more is sent.
    EXPECT_EQ(static_cast<int>(mox_off_sent.size()), sent_at_rx);

    // Every try is logged as the time-out's, and none was refused by the link.
    const int hits = h.count_logged("TX timeout hit. Returning radio to RX.");
    EXPECT_EQ(hits, static_cast<int>(mox_off_sent.size()));
    EXPECT_EQ(h.count_logged("MOX OFF by timeout"), hits);
    EXPECT_FALSE(h.logged_prefix("Error: "));
    EXPECT_FALSE(h.logged_prefix("Polling stopped"));
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_LT(ui.longest_gap_ms(), 1500);
}

INSTANTIATE_TEST_SUITE_P(Contexts, TxSafety, ::testing::ValuesIn(CONTEXTS),
                         [](const ::testing::TestParamInfo<TxContext>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tidewell::testing
