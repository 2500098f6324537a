// The running window against a radio with the real FTDX-10's habits: the mic gain refused
// in CW, the odd "?;" or late reply, auto information left on with the dial turning, a
// band recall that lands half a second after the band select. A minute of polling rides
// through all of it, and a band change ends where the window sent the radio.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QSlider>

#include "radio/radio_tables.h"
#include "reliability_fixture.h"
#include "sim/sim_habits.h"

namespace tidewell::testing {
namespace {

class RealisticRadio : public ::testing::Test {
  protected:
    // Starts the window on a radio with `habits` and waits until it polls.
    void start(const Habits& habits) {
        h.radio().set_habits(habits);
        ASSERT_TRUE(start_live(h));
        mark = h.log_messages().size();
    }

    // What the window must not have said since the start: a stopped poll, a lost link or
    // an error of any operation.
    void expect_link_kept() {
        const auto lines = h.messages_since(mark);
        for (const auto& line : lines) {
            EXPECT_FALSE(line.starts_with("Polling stopped")) << line;
            EXPECT_FALSE(line.starts_with("Connection lost")) << line;
            EXPECT_FALSE(line.starts_with("Error")) << line;
        }
        EXPECT_TRUE(h.app().is_polling());
        EXPECT_TRUE(h.app().cat().is_connected());
    }

    // Every fast snapshot begun was read to its end, bar one under way when the watch
    // stopped, and polling went on all along. How many snapshots fit in the time depends
    // on the machine's load (a loaded one reads about half as many), so the floor is low.
    static void expect_snapshots_whole(const LinkWatch& watch, int at_least) {
        const int begun = static_cast<int>(watch.snapshot_starts().size());
        EXPECT_GE(watch.snapshots_completed(), begun - 1) << begun << " begun";
        EXPECT_GE(watch.snapshots_completed(), at_least);
    }

    AppHarness h;
    std::size_t mark = 0;
    DumpLogOnFailure dump{[this] { return h.log_messages(); }};
};

TEST_F(RealisticRadio, AMinuteInCwWithTheMicGainRefusedKeepsPollingAndGreysTheMicGain) {
    start(Habits::realistic());
    h.radio().set_mode_at_radio('3');  // CW-U, at the radio
    LinkWatch watch(h);
    h.pump_clock(60.0);
    watch.stop();

    expect_link_kept();
    // About one snapshot per cycle of a little over two seconds.
    expect_snapshots_whole(watch, 8);
    EXPECT_EQ(h.vars().selected_mode_var.get(), "CW-U");
    auto* mic = h.widget<QSlider>("micGainSlider");
    ASSERT_NE(mic, nullptr);
    EXPECT_FALSE(mic->isEnabled());
    EXPECT_TRUE(h.widget<QSlider>("powerSlider")->isEnabled());

    // Back in a voice mode the radio answers again, and the control is back.
    h.radio().set_mode_at_radio('2');
    EXPECT_TRUE(h.pump_until([&] { return mic->isEnabled(); }, 8000));
}

TEST_F(RealisticRadio, AMinuteOfRefusedAndLateRepliesCostsNeitherTheLinkNorAReading) {
    Habits habits;
    habits.refuse_read_percent = 2.0;
    habits.late_reply_percent = 2.0;
    habits.seed = 7;
    start(habits);
    const auto before = h.app().cat().stats();
    LinkWatch watch(h);
    h.pump_clock(60.0);
    watch.stop();

    expect_link_kept();
    expect_snapshots_whole(watch, 8);
    const auto after = h.app().cat().stats();
    // The habits were met, and ridden through.
    EXPECT_GT(after.refused, before.refused);
    EXPECT_GT(after.late, before.late);
    EXPECT_GT(after.retries, before.retries);
}

TEST_F(RealisticRadio, AutoInformationLeftOnIsSwitchedOffAtConnectAndTheDialTurningMeanwhileCostsNoRead) {
    h.radio().set_auto_information(true);  // as another program left it
    start(Habits{});
    EXPECT_TRUE(h.logged(
        "Auto information was on; switched it off (AI0;) so the radio's own reports do not mix "
        "with its replies."));
    EXPECT_FALSE(h.radio().state().auto_information);

    // Another program switches it on again while the operator turns the dial.
    h.radio().set_auto_information(true);
    LinkWatch watch(h);
    QTimer dial;
    dial.setInterval(5);  // a tenth of a second of clock time
    QObject::connect(&dial, &QTimer::timeout, [&] { h.radio().turn_dial(10, h.clock().now()); });
    dial.start();
    h.pump_clock(30.0);
    dial.stop();
    watch.stop();

    expect_link_kept();
    expect_snapshots_whole(watch, 4);
    EXPECT_GT(h.app().cat().stats().foreign_lines, 0u);
    // The window shows where the dial stopped.
    const std::string where = hz_to_mhz_string(h.radio().state().hz[VFO_A]);
    EXPECT_TRUE(h.pump_until([&] { return h.vars().selected_freq_var.get() == where; }, 8000))
        << where;
}

TEST_F(RealisticRadio, ABandChangeEndsOnTheWindowsFrequencyAndModeWhenTheRecallIsSlow) {
    start(Habits::realistic());
    // VFO A was last on 30 m at 10.136 MHz USB: that is what the radio's recall brings
    // back, unlike the band defaults the window sends.
    h.radio().reply_to("FA010136000;MD02;FA007200000;MD01;");
    h.pump_clock(1.0);

    const struct {
        const char* how;
        std::function<void()> act;
        std::int64_t hz;
        char mode;
    } cases[] = {
        {"band selection",
         [&] {
             auto* band = h.widget<QComboBox>("targetBand");
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);  // 40 m to 30 m
             QApplication::sendEvent(band, &down);
         },
         10'120'000, 'C'},
        {"Set All",  // back to 40 m, where the recall would bring 7.2 MHz LSB
         [&] {
             h.vars().target_band_var.set("40m");
             h.vars().target_freq_var.set("7.074000");
             h.vars().target_mode_var.set("DATA-L");
             h.app().target_actions().set_all();
         },
         7'074'000, '8'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.act();
        // The action runs at the station, behind any still queued, recall wait included.
        ASSERT_TRUE(h.settle_actions());
        h.pump_clock(2.0);  // well past the recall
        EXPECT_EQ(h.radio().state().hz[VFO_A], c.hz);
        EXPECT_EQ(h.radio().state().mode[VFO_A], c.mode);
    }
    expect_link_kept();
}

}  // namespace
}  // namespace tidewell::testing
