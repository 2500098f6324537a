// The Levels section against the simulated radio: one command per rest of the operator's
// hand, snapshots that move the sliders without echoing, and drag locks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "controls/levels_panel.h"
#include "quiet_window.h"

namespace tidewell::testing {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

double ms_between(SteadyTime from, SteadyTime to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A command that sets a level (queries such as "AG0;" carry no digits).
bool is_level_write(const std::string& command) {
    static const std::regex form("^(AG0|SQ0|RG0|PC|MG)[0-9]+;$");
    return std::regex_match(command, form);
}

std::vector<std::string> level_writes(const std::vector<std::string>& received) {
    std::vector<std::string> out;
    for (const auto& command : received) {
        if (is_level_write(command)) out.push_back(command);
    }
    return out;
}

TEST(LevelsConversion, PercentToAfGainRoundsHalvesToEvenAndLimits) {
    const std::pair<long long, int> cases[] = {
        {0, 0},    {1, 3},    {10, 26},   {30, 76}, {50, 128},
        {70, 178}, {90, 230}, {100, 255}, {-5, 0},  {150, 255},
    };
    for (const auto& [pct, raw] : cases) {
        EXPECT_EQ(LevelsPanel::_percent_to_ag_raw(pct), raw) << pct << " %";
    }
    // Every percentage survives the trip to the radio and back (as snapshots compute it).
    for (int pct = 0; pct <= 100; ++pct) {
        const int raw = LevelsPanel::_percent_to_ag_raw(pct);
        EXPECT_EQ(static_cast<int>(std::nearbyint(raw * 100.0 / 255.0)), pct);
    }
}

class Levels : public ::testing::Test {
  protected:
    QSlider* slider(const std::string& name) {
        return w.h.widget<QSlider>((name + "Slider").c_str());
    }
    std::string readout(const std::string& name) {
        auto* label = w.h.widget<QLabel>((name + "Readout").c_str());
        return label ? label->text().toStdString() : "<no read-out>";
    }
    // Until no slider has a send waiting (the delay is 120 ms) and the sends handed to
    // the station have gone out. Waiting on the timers rather than for a fixed time keeps
    // a send that a busy machine delays from landing after the test's next step.
    void settle() {
        const LevelsPanel* levels = w.h.app().panel<LevelsPanel>();
        ASSERT_TRUE(levels);
        const bool done = w.h.pump_until([&] {
            for (const AfterId id : {levels->_volume_send_after_id, levels->_sql_send_after_id,
                                     levels->_power_send_after_id, levels->_mic_send_after_id,
                                     levels->_rf_gain_send_after_id}) {
                if (id != 0) return false;
            }
            return w.h.app().pending_actions() == 0;
        });
        ASSERT_TRUE(done) << "a level send never finished";
    }

    QuietWindow w;
};

// The level sent is also the state record's at once (sharing clients read it), though no
// snapshot runs here to read it back.
TEST_F(Levels, AMoveSendsOneCommandAfterTheDelayAndShowsTheReadoutAtOnce) {
    struct Case {
        const char* slider;
        int position;
        const char* command;
        const char* readout;
        std::int64_t RadioRecord::*recorded;
        std::int64_t raw;
    };
    const Case cases[] = {
        {"volume", 30, "AG0076;", "30%", &RadioRecord::volume_raw, 76},
        {"volume", 70, "AG0178;", "70%", &RadioRecord::volume_raw, 178},
        {"volume", 100, "AG0255;", "100%", &RadioRecord::volume_raw, 255},
        {"sql", 45, "SQ0045;", "45%", &RadioRecord::sql, 45},
        {"power", 0, "PC005;", "5%", &RadioRecord::power, 5},  // the slider stops at 5
        {"micGain", 60, "MG060;", "60%", &RadioRecord::mic_gain, 60},
        {"rfGain", 200, "RG0200;", "200", &RadioRecord::rf_gain, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " to " + std::to_string(c.position));
        w.h.radio().clear_received();
        QSlider* s = slider(c.slider);
        ASSERT_NE(s, nullptr);
        s->setValue(c.position);  // what the keyboard, the wheel or a drag does
        EXPECT_EQ(readout(c.slider), c.readout);
        EXPECT_TRUE(w.h.received().empty()) << "sent before the slider rested";
        settle();
        EXPECT_EQ(level_writes(w.h.received()), std::vector<std::string>{c.command});
        EXPECT_EQ(w.h.app().station().record().*c.recorded, c.raw);
    }
}

TEST_F(Levels, AOneSecondDragSendsOneCommandAfterTheHandRests) {
    QSlider* s = slider("volume");
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->width(), 100);

    std::mutex mutex;
    std::vector<std::pair<std::string, SteadyTime>> sends;
    w.h.app().cat().set_cat_log_callback([&](const std::string& sent, const std::string&) {
        std::lock_guard<std::mutex> guard(mutex);
        if (is_level_write(sent)) sends.emplace_back(sent, std::chrono::steady_clock::now());
    });

    // Grab the handle and drag it right for a second, a small step every 50 ms.
    QPoint at = handle_centre(s);
    press(s, at);
    EXPECT_TRUE(w.h.app().panel<LevelsPanel>()->held(LevelsPanel::Level::Volume));
    std::vector<SteadyTime> moves;
    for (int i = 0; i < 20; ++i) {
        at.rx() += 3;
        moves.push_back(std::chrono::steady_clock::now());
        move_held(s, at);
        w.h.pump_for(50);
    }
    release(s, at);
    EXPECT_FALSE(w.h.app().panel<LevelsPanel>()->held(LevelsPanel::Level::Volume));
    settle();
    w.h.app().cat().set_cat_log_callback(nullptr);

    const int final_pct = s->value();
    ASSERT_NE(final_pct, 35) << "the drag did not move the slider";
    char expected[16];
    std::snprintf(expected, sizeof expected, "AG0%03d;",
                  LevelsPanel::_percent_to_ag_raw(final_pct));

    // Only a pause of 120 ms may let a command out; a busy machine can stretch one of our
    // 50 ms steps that far. UI timers are coarse: allow them to fire a little early.
    constexpr double EARLIEST_MS = 108;
    int long_gaps = 0;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        if (ms_between(moves[i - 1], moves[i]) >= EARLIEST_MS) ++long_gaps;
    }
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_GE(sends.size(), 1u);
    EXPECT_LE(sends.size(), 1u + long_gaps);
    EXPECT_EQ(sends.back().first, expected);
    const double after_last_move = ms_between(moves.back(), sends.back().second);
    EXPECT_GE(after_last_move, EARLIEST_MS);
    EXPECT_LT(after_last_move, 600);
}

TEST_F(Levels, ASnapshotMovesEverySliderAndSendsNothingBack) {
    w.radio_does("AG0076;SQ0012;PC080;MG033;RG0200;");
    w.h.refresh();

    const std::tuple<const char*, int, const char*> expected[] = {
        {"volume", 30, "30%"},  {"sql", 12, "12%"},     {"power", 80, "80%"},
        {"micGain", 33, "33%"}, {"rfGain", 200, "200"},
    };
    for (const auto& [name, position, text] : expected) {
        EXPECT_EQ(slider(name)->value(), position) << name;
        EXPECT_EQ(readout(name), text) << name;
    }
    settle();
    EXPECT_TRUE(level_writes(w.h.received()).empty());
}

// An action's refresh is shown once, as the station's record: the sections that follow
// whole snapshots (these sliders, the meters, the band activity) take it once, not again
// with the action's outcome.
TEST_F(Levels, AnActionsRefreshReachesTheSectionsOnce) {
    auto shown = std::make_shared<int>(0);
    w.h.app().display_feeds().snapshot.subscribe([shown](const Snapshot&) { ++*shown; });
    w.radio_does("AG0076;");
    w.h.refresh();
    EXPECT_EQ(*shown, 1);
    EXPECT_EQ(slider("volume")->value(), 30);
}

TEST_F(Levels, AHeldSliderStaysUnderTheHandWhileItsReadoutFollowsTheRadio) {
    struct Case {
        const char* slider;
        bool on_groove;  // pressed on the groove instead of the handle
        const char* radio_change;
        int radio_position;
        const char* radio_readout;
    };
    const Case cases[] = {
        {"power", false, "PC080;", 80, "80%"},    {"power", true, "PC080;", 80, "80%"},
        {"volume", false, "AG0076;", 30, "30%"},  {"micGain", false, "MG033;", 33, "33%"},
        {"rfGain", false, "RG0200;", 200, "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + (c.on_groove ? " on the groove" : " by the handle"));
        w.radio_does("AG0128;PC050;MG050;RG0128;");
        w.h.refresh();
        QSlider* s = slider(c.slider);

        const QPoint at = c.on_groove ? groove_point(s) : handle_centre(s);
        press(s, at);
        const int held = s->value();  // a groove press has paged the slider already
        settle();  // the paged value reaches the radio before the radio changes
        w.radio_does(c.radio_change);
        w.h.refresh();
        EXPECT_EQ(s->value(), held);
        EXPECT_EQ(readout(c.slider), c.radio_readout);

        release(s, at);
        settle();
        w.radio_does(c.radio_change);
        w.h.refresh();
        EXPECT_EQ(s->value(), c.radio_position);
    }
}

TEST_F(Levels, SquelchFollowsEverySnapshotEvenWhileHeld) {
    QSlider* s = slider("sql");
    const QPoint at = handle_centre(s);
    press(s, at);
    w.radio_does("SQ0012;");
    w.h.refresh();
    EXPECT_EQ(s->value(), 12);
    EXPECT_EQ(readout("sql"), "12%");
    release(s, at);
}

TEST_F(Levels, PowerSentIsNeverBelowFive) {
    // The operator moves the slider, and before it rests a snapshot writes a power the
    // slider cannot show: the sender reads that value and lifts it to 5.
    Snapshot snap = w.h.app().cat().status_snapshot();
    snap.power = 3;
    slider("power")->setValue(6);
    w.h.app()._apply_snapshot(snap);
    EXPECT_EQ(readout("power"), "3%");
    EXPECT_EQ(slider("power")->value(), 5);
    settle();
    EXPECT_EQ(level_writes(w.h.received()), std::vector<std::string>{"PC005;"});
}

TEST_F(Levels, WithoutALinkAMoveOnlyUpdatesTheReadout) {
    // Disconnected before the move, and between the move and its send.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "before the move" : "before the send");
        w.h.app().cat().connect("/dev/ttySIM0", 38400);
        w.h.radio().clear_received();
        if (before) w.h.app().cat().disconnect();
        slider("micGain")->setValue(before ? 60 : 70);
        if (!before) w.h.app().cat().disconnect();
        EXPECT_EQ(readout("micGain"), before ? "60%" : "70%");
        settle();
        EXPECT_TRUE(w.h.received().empty());
    }
    EXPECT_TRUE(w.h.dialogs().shown().empty());
    EXPECT_FALSE(w.h.logged_prefix("Error"));
}

TEST_F(Levels, AFailedSendIsLoggedWithoutADialog) {
    w.h.radio().refuse_writes(2);  // the write and its one retry
    slider("micGain")->setValue(60);
    ASSERT_TRUE(w.h.wait_logged_prefix("Error: "));
    EXPECT_TRUE(w.h.dialogs().shown().empty());
    EXPECT_EQ(slider("micGain")->value(), 60);
    EXPECT_EQ(readout("micGain"), "60%");
}

TEST_F(Levels, ALevelTheRadioRefusesIsGreyedUntilItAnswersAgainAndARefusedSetIsLoggedOnce) {
    // What the radio does with the mic gain in CW: every read and set answered "?;".
    w.h.radio().add_error_command("MG");
    w.h.refresh();
    QSlider* mic = slider("micGain");
    auto* mic_readout = w.h.widget<QLabel>("micGainReadout");
    EXPECT_FALSE(mic->isEnabled());
    EXPECT_FALSE(mic_readout->isEnabled());
    EXPECT_EQ(mic->toolTip().toStdString(), LevelsPanel::NOT_AVAILABLE_TOOLTIP);
    EXPECT_TRUE(slider("power")->isEnabled());
    EXPECT_FALSE(w.h.logged_prefix("Error"));  // the snapshot went through
    // Nothing was ever read: no made-up "0%".
    EXPECT_EQ(readout("micGain"), "-");

    w.h.radio().clear_error_commands();
    w.h.refresh();
    EXPECT_TRUE(mic->isEnabled());
    EXPECT_TRUE(mic_readout->isEnabled());
    EXPECT_TRUE(mic->toolTip().isEmpty());
    EXPECT_EQ(readout("micGain"), "50%");

    // Refused again: the last reading stays, greyed.
    w.h.radio().add_error_command("MG");
    w.h.refresh();
    EXPECT_FALSE(mic->isEnabled());
    EXPECT_EQ(readout("micGain"), "50%");
    EXPECT_EQ(mic->value(), 50);
    w.h.radio().clear_error_commands();

    // A power above what the radio's mode allows: the set is refused, said once.
    w.h.radio().add_error_command("PC1");
    const std::size_t mark = w.h.log_messages().size();
    slider("power")->setValue(100);
    ASSERT_TRUE(w.h.wait_logged("Error: The radio refused PC100; in its present mode."));
    settle();
    const auto lines = w.h.messages_since(mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Error: The radio refused PC100; in its present mode."),
              1);
    EXPECT_EQ(level_writes(w.h.received()), std::vector<std::string>{"PC100;"});
    EXPECT_TRUE(w.h.dialogs().shown().empty());
}

}  // namespace
}  // namespace tidewell::testing
