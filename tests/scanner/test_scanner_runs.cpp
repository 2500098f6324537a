// Runs of the scanner in the real window against the simulated radio, on a clock twenty
// times faster than real time: stepping and wrapping, the threshold, the countdown, the
// hold, stopping and the one-worker rule.
#include <QElapsedTimer>
#include <algorithm>

#include "meters/s_meter_scale.h"
#include "scanner/scanner_fixture.h"

namespace tidewell::testing {
namespace {

// Index of the n-th (from 0) occurrence of `value`, or -1.
long nth_index(const std::vector<std::string>& all, const std::string& value, int n) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == value && n-- == 0) return static_cast<long>(i);
    }
    return -1;
}

TEST_F(ScannerTest, StepsThroughTheRangeAndWrapsEveryTime) {
    struct Case {
        const char* to;
        std::vector<std::string> sweep;
    };
    const Case cases[] = {
        // To is not reached by a whole step: the sweep ends below it.
        {"7.002500", {"FA007000000;", "FA007001000;", "FA007002000;"}},
        // To is a whole number of steps away: it is tuned too.
        {"7.003000", {"FA007000000;", "FA007001000;", "FA007002000;", "FA007003000;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        set_up_scan("7.000000", c.to);
        const auto mark = log_mark();
        start();
        ASSERT_TRUE(wait_for([&] { return tuned().size() >= 2 * c.sweep.size() + 1; }));
        click("scanStopButton");
        ASSERT_TRUE(wait_status("Idle"));

        auto expected = c.sweep;
        expected.insert(expected.end(), c.sweep.begin(), c.sweep.end());
        expected.push_back(c.sweep.front());
        auto got = tuned();
        got.resize(expected.size());
        EXPECT_EQ(got, expected);
        // The mode goes to the radio before the first step, on the active VFO.
        const auto received = h.received();
        EXPECT_LT(nth_index(received, "MD01;", 0), nth_index(received, "FA007000000;", 0));

        const auto lines = logged_since(mark);
        ASSERT_FALSE(lines.empty());
        // Logged at every wrap, not once per run.
        EXPECT_GE(std::count(lines.begin(), lines.end(), "Scanner: end of range, wrapping."), 2);
        EXPECT_EQ(lines.front(), std::string("Scanner started: 7.000000–") + c.to +
                                     " MHz  step=1000 Hz  mode=LSB  stop≥S5  pause=4s");
        h.dialogs().clear();
        h.radio().clear_received();
    }
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(ScannerTest, StepsOnTheActiveVfoReadAtEveryStep) {
    set_up_scan("7.000000", "7.300000");
    start();
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 2; }));
    // The operator switches to VFO B during the run: the following steps tune B.
    h.app().cat().write_only("VS1");
    ASSERT_TRUE(wait_for([&] {
        const auto all = tuned();
        return !all.empty() && all.back().starts_with("FB");
    }));
    click("scanStopButton");
    ASSERT_TRUE(wait_status("Idle"));
    const auto all = tuned();
    const auto first_b = std::find_if(all.begin(), all.end(),
                                      [](const std::string& c) { return c.starts_with("FB"); });
    // B continues the sweep where A left off.
    ASSERT_NE(first_b, all.begin());
    const long long prev = std::stoll(std::prev(first_b)->substr(2, 9));
    EXPECT_EQ(std::stoll(first_b->substr(2, 9)), prev + 1000);
}

TEST_F(ScannerTest, AReadingEqualToTheThresholdIsASignal) {
    struct Case {
        const char* level;
        int raw;
        bool found;
    };
    const Case cases[] = {
        {"S5", 69, true},
        {"S5", 68, false},
        {"S9+10dB", 143, true},
        {"S9+10dB", 142, false},
        // A label that is not a choice falls back to the S5 value.
        {"S5½", 69, true},
        {"S5½", 68, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " raw " + std::to_string(c.raw));
        put_station(7'001'000, c.raw);
        set_up_scan("7.000000", "7.002500", "1000", 1, c.level);
        h.vars().scan_found_var.set("-");
        const auto mark = log_mark();
        start();
        // Two sweeps past the station.
        ASSERT_TRUE(wait_for([&] { return tuned().size() >= 6; }));
        click("scanStopButton");
        ASSERT_TRUE(wait_status("Idle"));

        const auto lines = logged_since(mark);
        const std::string found = "7.001000 MHz  " + _s_label_from_raw(c.raw);
        const bool logged =
            std::find(lines.begin(), lines.end(), "Scanner found: " + found) != lines.end();
        EXPECT_EQ(logged, c.found);
        EXPECT_EQ(h.vars().scan_found_var.get(), c.found ? found : "-");
    }
}

TEST_F(ScannerTest, CountdownShowsEachSecondThenScansOn) {
    put_station(7'001'000, 150);
    set_up_scan("7.000000", "7.010000", "1000", 3);
    start();
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 3; }));
    click("scanStopButton");
    ASSERT_TRUE(wait_status("Idle"));

    // Consecutive repeats are not changes: each text appears once per find.
    std::vector<std::string> got;
    for (const auto& s : statuses()) {
        if (s != "Idle") got.push_back(s);
    }
    got.resize(std::min<std::size_t>(got.size(), 6));
    const std::vector<std::string> expected = {"Scanning…",
                                               "Signal found — paused",
                                               "Signal found — resuming in 3s",
                                               "Signal found — resuming in 2s",
                                               "Signal found — resuming in 1s",
                                               "Scanning…"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(h.vars().scan_found_var.get(), "7.001000 MHz  S9+10dB");
    // The dwell takes the pause: the radio stays on the find for three seconds of clock.
    EXPECT_EQ(tuned()[1], "FA007001000;");
    EXPECT_EQ(tuned()[2], "FA007002000;");
}

TEST_F(ScannerTest, PauseDuringTheCountdownHoldsTheFoundFrequency) {
    put_station(7'001'000, 150);
    // A countdown long enough (0.75 s of real time) that a busy machine cannot let it run
    // out between the status showing it and the click.
    set_up_scan("7.000000", "7.010000", "1000", 15);
    start();
    ASSERT_TRUE(wait_status_prefix("Signal found — resuming in"));
    click("scanPauseButton");
    EXPECT_EQ(status(), "Paused");
    EXPECT_EQ(button_text("scanPauseButton"), "▶  Resume");
    EXPECT_TRUE(h.logged("Scanner paused."));

    // Longer than the countdown would have lasted: nothing else is tuned.
    h.pump_clock(17.0);
    EXPECT_EQ(status(), "Paused");
    ASSERT_EQ(tuned().back(), "FA007001000;");
    EXPECT_EQ(h.vars().scan_current_var.get(), "7.001000");

    click("scanPauseButton");
    EXPECT_EQ(button_text("scanPauseButton"), "⏸  Pause");
    EXPECT_TRUE(h.logged("Scanner resumed."));
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 3; }));
    // The step after the find, not the find again.
    EXPECT_EQ(tuned()[2], "FA007002000;");
}

TEST_F(ScannerTest, StopEndsACountdownOrAHoldWithinATick) {
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "hold" : "countdown");
        put_station(7'001'000, 150);
        set_up_scan("7.000000", "7.010000", "1000", 15);
        start();
        ASSERT_TRUE(wait_status_prefix("Signal found — resuming in"));
        if (hold) {
            click("scanPauseButton");
            h.pump_clock(0.5);
        }
        traffic.clear();
        const double stopped_at = h.clock().now();
        QElapsedTimer real;
        real.start();
        click("scanStopButton");
        EXPECT_TRUE(h.logged("Scanner stopped — refreshing all radio data."));
        ASSERT_TRUE(wait_status("Idle"));
        // A tick is 0.1 s; the rest is the worker's and the event loop's turn-around, which
        // on a loaded machine can take tens of real milliseconds (a clock second is 50 ms).
        // Far below the 15 s the stop cut short.
        EXPECT_LT(h.clock().now() - stopped_at, 4.0);
        EXPECT_EQ(h.vars().scan_current_var.get(), "-");
        EXPECT_EQ(h.vars().scan_found_var.get(), "7.001000 MHz  S9+10dB");
        EXPECT_EQ(button_text("scanPauseButton"), "⏸  Pause");
        EXPECT_EQ(variant_of(find("scanStartButton")), "Big");
        EXPECT_EQ(tuned().back(), "FA007001000;");

        // The full refresh comes about 200 ms (real time) after Stop, through the station.
        ASSERT_TRUE(wait_for([&] { return !traffic.commands().empty(); }));
        EXPECT_GE(real.elapsed(), 190);
        EXPECT_LT(real.elapsed(), 2000);
        h.pump_for(50);
    }
}

// The run begins once the radio has the run's mode: a Stop before that calls it off.
TEST_F(ScannerTest, StopBeforeTheRunBeganCallsItOff) {
    set_up_scan("7.000000", "7.300000");
    h.radio().clear_received();
    const auto mark = log_mark();
    // No event is handled between the two presses.
    h.widget<QAbstractButton>("scanStartButton")->click();
    h.widget<QAbstractButton>("scanStopButton")->click();
    h.settle_actions();
    h.pump_clock(1.0);
    EXPECT_EQ(logged_since(mark),
              std::vector<std::string>{"Scanner stopped — refreshing all radio data."});
    EXPECT_EQ(status(), "Idle");
    EXPECT_TRUE(tuned().empty());
}

TEST_F(ScannerTest, StartWhileTheStoppedWorkerFinishesIsRefusedThenWorks) {
    set_up_scan("7.000000", "7.300000");
    start();
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 2; }));
    auto* start_button = find("scanStartButton");
    ASSERT_NE(start_button, nullptr);
    EXPECT_EQ(variant_of(start_button), "On");

    // No event is handled between the two clicks, so the old worker's end has not been
    // seen yet: the new run must not start beside it.
    click("scanStopButton");
    const auto mark = log_mark();
    click("scanStartButton");
    EXPECT_EQ(logged_since(mark),
              std::vector<std::string>{"Scanner still stopping — press Start again in a moment."});
    ASSERT_TRUE(wait_status("Idle"));

    start();
    EXPECT_EQ(status(), "Scanning…");
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 2; }));
    EXPECT_EQ(tuned().front(), "FA007000000;");
    // The old worker's end did not end the new run.
    h.pump_clock(1.0);
    EXPECT_EQ(status(), "Scanning…");
}

TEST_F(ScannerTest, BandFollowsTheActiveVfoOnlyWhileIdle) {
    AppVars& v = h.vars();
    auto* band = find<QComboBox>("scanBandCombo");
    ASSERT_NE(band, nullptr);
    auto pick = [&](const char* name) {
        band->setCurrentText(QString::fromLatin1(name));
        emit band->activated(band->currentIndex());
    };

    // Idle: a pick fills range and mode at once...
    pick("20m");
    EXPECT_EQ(v.scan_from_var.get(), "14.000000");
    EXPECT_EQ(v.scan_to_var.get(), "14.350000");
    EXPECT_EQ(v.scan_mode_var.get(), "USB");
    // ...and the next snapshot puts back the active VFO's band, range and mode.
    ASSERT_TRUE(wait_for([&] { return v.scan_band_var.get() == "40m"; }));
    EXPECT_EQ(v.scan_from_var.get(), "7.000000");
    EXPECT_EQ(v.scan_to_var.get(), "7.300000");
    EXPECT_EQ(v.scan_mode_var.get(), "LSB");

    // A run: neither a pick nor the snapshots touch the set-up.
    set_up_scan("7.000000", "7.002500");
    start();
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 1; }));
    pick("20m");
    EXPECT_EQ(v.scan_from_var.get(), "7.000000");
    EXPECT_EQ(v.scan_mode_var.get(), "LSB");
    h.pump_clock(3.0);
    EXPECT_EQ(v.scan_band_var.get(), "20m") << "the combo keeps showing the pick";
    EXPECT_EQ(v.scan_to_var.get(), "7.002500");
}

TEST_F(ScannerTest, ALostLinkEndsTheRunWithATuneError) {
    set_up_scan("7.000000", "7.300000");
    start();
    ASSERT_TRUE(wait_for([&] { return tuned().size() >= 2; }));
    h.app().cat().disconnect();
    ASSERT_TRUE(h.wait_logged_prefix("Scanner tune error: ", 8000));
    ASSERT_TRUE(wait_status("Idle"));
    EXPECT_EQ(h.vars().scan_current_var.get(), "-");
    EXPECT_TRUE(h.dialogs().shown().empty()) << "the scanner never shows a dialog";
}

TEST_F(ScannerTest, ClosingTheWindowDuringARunDoesNotWait) {
    put_station(7'001'000, 150);
    set_up_scan("7.000000", "7.010000", "1000", 15);
    start();
    ASSERT_TRUE(wait_status_prefix("Signal found — resuming in"));
    EXPECT_LT(h.close(), 1000);
}

}  // namespace
}  // namespace tidewell::testing
