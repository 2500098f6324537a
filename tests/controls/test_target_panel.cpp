// The Frequency / Mode / Band section against the simulated radio: the band change, the
// four Set actions, the target lock under a running poller and the nudge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

#include "controls/controls_fixture.h"
#include "controls/target_panel.h"
#include "quiet_window.h"

namespace tidewell::testing {
namespace {

// The operator moving through a read-only combo box with the arrow keys: each press
// selects the next entry.
void press_key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Commands that change the radio's band, frequency or mode (not the snapshot's reads).
std::vector<std::string> tuning_writes(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands) {
        const bool band = starts_with(c, "BS");
        const bool freq = (starts_with(c, "FA") || starts_with(c, "FB")) && c.size() > 3;
        const bool mode = starts_with(c, "MD") && c.size() == 5;
        if (band || freq || mode) out.push_back(c);
    }
    return out;
}

using TargetTest = ConnectedTest;

// The station reads the frequency between snapshots. A read that began before the
// operator's own write went out may still hold the old frequency: the readout keeps the
// written one until a read that began after the write.
TEST(TargetAndFastReads, AReadBegunBeforeTheOperatorsWriteDoesNotUndoIt) {
    QuietWindow w;
    AppVars& v = w.h.vars();
    w.h.refresh(true);
    const double before_write = w.h.clock().now();
    v.target_freq_var.set("7.150000");
    w.h.click("setFreq");
    ASSERT_EQ(v.selected_freq_var.get(), "7.150000");

    RadioRecord record = w.h.app().station().record();
    record.active_vfo = Vfo::A;
    record.hz_a = 7'200'000;
    record.frequency_read_started_at = before_write;
    w.h.app()._apply_fast_frequency(record);
    EXPECT_EQ(v.selected_freq_var.get(), "7.150000") << "a stale read";

    record.hz_a = 7'151'000;  // the knob turned after the write
    record.frequency_read_started_at = w.h.clock().now();
    w.h.app()._apply_fast_frequency(record);
    EXPECT_EQ(v.selected_freq_var.get(), "7.151000");
}

TEST_F(TargetTest, ChoosingABandWithVfoBActiveTunesVfoBToTheBandDefaults) {
    h.radio().reply_to("VS1;");  // the operator selects VFO B on the radio itself
    ASSERT_TRUE(wait_for([&] { return h.vars().target_band_var.get() == "20m"; }));
    traffic.clear();
    const auto mark = log_mark();

    press_key(find<QComboBox>("targetBand"), Qt::Key_Up);  // 20m -> 30m
    h.settle_actions();

    // VFO B is read before and after the band select, to see the band recall land.
    EXPECT_EQ(traffic.first(5), (std::vector<std::string>{"FB;", "BS04;", "FB;", "FB010120000;",
                                                          "MD0C;"}));
    EXPECT_GE(traffic.gap_after(1), TargetPanel::BAND_SETTLE_S);
    EXPECT_GE(traffic.gap_after(3), TargetPanel::FREQ_SETTLE_S);
    EXPECT_EQ(tuning_writes(traffic.commands()).size(), 3u);  // then only the refresh
    EXPECT_EQ(logged_since(mark).front(), "Band changed to 30m: 10.120000 MHz  DATA-U");
    EXPECT_EQ(h.vars().target_band_var.get(), "30m");
    EXPECT_EQ(h.vars().target_freq_var.get(), "10.120000");
    EXPECT_EQ(h.vars().target_mode_var.get(), "DATA-U");
    EXPECT_FALSE(h.vars().target_locked);
    EXPECT_EQ(h.radio().state().hz[VFO_B], 10'120'000);
    EXPECT_EQ(h.radio().state().mode[VFO_B], 'C');
    EXPECT_EQ(h.radio().state().hz[VFO_A], 7'200'000);
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(TargetTest, ABandWrittenByASnapshotIsNoSelection) {
    h.radio().reply_to("FA010120000;");  // tuned to 30m on the radio's own dial
    ASSERT_TRUE(wait_for([&] { return h.vars().target_band_var.get() == "30m"; }));
    h.pump_clock(3.0);
    EXPECT_TRUE(tuning_writes(traffic.commands()).empty());
    EXPECT_FALSE(h.logged_prefix("Band changed"));
}

struct SetCase {
    const char* name;
    std::function<void(AppVars&)> edit;
    std::function<void(AppHarness&)> act;
    std::vector<std::string> sent;
    const char* log;
    // The fields after the refresh: the radio's state.
    const char* band;
    const char* freq;
    const char* mode;
};

TEST_F(TargetTest, SetActionsSendTheFieldsUnlockAndShowTheRadio) {
    auto button = [](const char* name) {
        return [name](AppHarness& harness) { harness.widget<QPushButton>(name)->click(); };
    };
    const SetCase cases[] = {
        {"Set Mode",
         [](AppVars& v) { v.target_mode_var.set("USB"); },
         button("setMode"),
         {"FA;", "MD02;", "FA007200000;"},
         "Set VFO A mode to USB (frequency preserved)",
         "40m",
         "7.200000",
         "USB"},
        {"Set Freq",
         [](AppVars& v) { v.target_freq_var.set(" 14.074 "); },
         button("setFreq"),
         {"FA014074000;"},
         "Set VFO A to 14.074000 MHz",
         "20m",
         "14.074000",
         "USB"},
        {"Set Band",
         [](AppVars& v) { v.target_band_var.set("40m"); },
         button("setBand"),
         {"BS03;"},
         "Set band to 40m",
         "40m",
         "7.200000",
         "USB"},
        {"Set All",
         [](AppVars& v) {
             v.target_band_var.set("15m");
             v.target_freq_var.set("21.074000");
             v.target_mode_var.set("DATA-U");
         },
         button("setAll"),
         {"FA;", "BS07;", "FA;", "FA021074000;", "MD0C;"},
         "Applied target band/frequency/mode",
         "15m",
         "21.074000",
         "DATA-U"},
        // Memory recall reaches the same action through the window.
        {"Set All from the window",
         [](AppVars& v) {
             v.target_band_var.set("17m");
             v.target_freq_var.set("18.100000");
             v.target_mode_var.set("CW-U");
         },
         [](AppHarness& harness) { harness.app().target_actions().set_all(); },
         {"FA;", "BS06;", "FA;", "FA018100000;", "MD03;"},
         "Applied target band/frequency/mode",
         "17m",
         "18.100000",
         "CW-U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.vars().target_locked = true;  // as after clicking into a field
        c.edit(h.vars());
        traffic.clear();
        const auto mark = log_mark();

        c.act(h);
        h.settle_actions();

        EXPECT_EQ(tuning_writes(traffic.commands()), tuning_writes(c.sent));
        EXPECT_EQ(traffic.first(c.sent.size()), c.sent);
        EXPECT_GT(traffic.commands().size(), c.sent.size() + 10);  // the refresh
        if (c.sent.size() > 1 && starts_with(c.sent[1], "BS")) {
            EXPECT_GE(traffic.gap_after(1), TargetPanel::BAND_SETTLE_S);
        }
        EXPECT_EQ(logged_since(mark), std::vector<std::string>{c.log});
        EXPECT_FALSE(h.vars().target_locked);
        EXPECT_EQ(h.vars().target_band_var.get(), c.band);
        EXPECT_EQ(h.vars().target_freq_var.get(), c.freq);
        EXPECT_EQ(h.vars().target_mode_var.get(), c.mode);
    }
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(TargetTest, EmptyFrequency) {
    h.vars().target_locked = true;
    h.vars().target_freq_var.set("");

    // Set Freq: a log line only; nothing sent, lock unchanged.
    auto mark = log_mark();
    click("setFreq");
    EXPECT_EQ(logged_since(mark),
              std::vector<std::string>{"Invalid frequency: Frequency is empty."});
    EXPECT_TRUE(traffic.commands().empty());
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_TRUE(h.vars().target_locked);

    // Set All: the error dialog; still nothing tuned.
    mark = log_mark();
    click("setAll");
    ASSERT_EQ(h.dialogs().shown().size(), 1u);
    EXPECT_EQ(h.dialogs().shown()[0].kind, "error");
    EXPECT_EQ(h.dialogs().shown()[0].title, "Radio error");
    EXPECT_EQ(h.dialogs().shown()[0].text, "Frequency is empty.");
    EXPECT_EQ(logged_since(mark), std::vector<std::string>{"Error: Frequency is empty."});
    EXPECT_TRUE(tuning_writes(traffic.commands()).empty());
    EXPECT_FALSE(h.vars().target_locked);
}

TEST_F(TargetTest, ClickingIntoTheFrequencyEntryHoldsTheFieldsAgainstPolls) {
    h.app().show();
    h.app().activateWindow();
    auto* entry = find<QLineEdit>("targetFreq");
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(entry, &focus);
    ASSERT_TRUE(h.vars().target_locked);

    // The radio is tuned from its front panel; the poller shows it, the fields stay.
    h.radio().reply_to("FA007150000;MD02;");
    ASSERT_TRUE(wait_for([&] { return h.vars().selected_freq_var.get() == "7.150000"; }));
    ASSERT_TRUE(wait_for([&] { return h.vars().selected_mode_var.get() == "USB"; }));
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.200000");
    EXPECT_EQ(h.vars().target_mode_var.get(), "LSB");
    EXPECT_TRUE(h.vars().target_locked);

    // A completed Set action releases the lock: polls lead the fields again.
    click("setBand");
    EXPECT_FALSE(h.vars().target_locked);
    h.radio().reply_to("FA007100000;");
    EXPECT_TRUE(wait_for([&] { return h.vars().target_freq_var.get() == "7.100000"; }));
}

TEST_F(TargetTest, RapidNudgesLeaveTheLastValueOnTheRadio) {
    h.vars().fine_step_var.set("10");
    h.vars().target_freq_var.set("7.200000");
    for (int i = 0; i < 50; ++i) click("nudgeUp");
    for (int i = 0; i < 20; ++i) click("nudgeDown");
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.200300");
    EXPECT_TRUE(h.vars().target_locked);

    ASSERT_TRUE(wait_for([&] { return h.radio().state().hz[VFO_A] == 7'200'300; }));
    h.pump_clock(2.0);  // nothing older lands afterwards
    EXPECT_EQ(h.radio().state().hz[VFO_A], 7'200'300);
    std::string last_write;
    for (const auto& c : h.received()) {
        if (starts_with(c, "FA") && c.size() > 3) last_write = c;
    }
    EXPECT_EQ(last_write, "FA007200300;");
    // The sends went out as the operator's work at the station: frequency writes only,
    // and no refresh.
    const auto sent = traffic.commands();
    for (const auto& c : sent) EXPECT_TRUE(starts_with(c, "FA") && c.size() > 3) << c;
    EXPECT_FALSE(h.logged_prefix("Nudge error"));
}

TEST_F(TargetTest, AFailedNudgeIsLogged) {
    // Every write is refused (the pollers write too) until the sender has failed.
    h.radio().refuse_writes(1'000'000);
    click("nudgeUp");
    EXPECT_TRUE(h.wait_logged_prefix("Nudge error: "));
    h.radio().refuse_writes(0);
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.200100");
    EXPECT_TRUE(h.dialogs().shown().empty());
}

using TargetOfflineTest = DisconnectedTest;

TEST_F(TargetOfflineTest, ChoosingABandOnlyFillsTheFields) {
    press_key(find<QComboBox>("targetBand"), Qt::Key_Down);  // 40m -> 30m
    EXPECT_EQ(h->vars().target_band_var.get(), "30m");
    EXPECT_EQ(h->vars().target_freq_var.get(), "10.120000");
    EXPECT_EQ(h->vars().target_mode_var.get(), "DATA-U");
    EXPECT_TRUE(h->received().empty());
    EXPECT_FALSE(h->logged_prefix("Band changed"));
    EXPECT_TRUE(h->dialogs().shown().empty());
}

TEST_F(TargetOfflineTest, NudgeMovesTheFieldByTheStep) {
    struct Case {
        const char* freq;
        const char* band;
        const char* step;
        const char* button;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "40m", "100", "nudgeUp", "7.200100"},  // unreadable: the band's default
        {"", "20m", "1000", "nudgeDown", "14.229000"},
        {"14.230000", "20m", "10000", "nudgeDown", "14.220000"},
        {"7.000000", "40m", "1", "nudgeUp", "7.000001"},
        {"0.000050", "GEN", "100", "nudgeDown", "0.000000"},  // never below zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.freq) + " " + c.button + " " + c.step);
        h->vars().target_locked = false;
        h->vars().target_freq_var.set(c.freq);
        h->vars().target_band_var.set(c.band);
        h->vars().fine_step_var.set(c.step);
        click(c.button);
        EXPECT_EQ(h->vars().target_freq_var.get(), c.expected);
        EXPECT_EQ(find<QLineEdit>("targetFreq")->text().toStdString(), c.expected);
        EXPECT_TRUE(h->vars().target_locked);
    }
    EXPECT_TRUE(h->received().empty());
    EXPECT_TRUE(h->dialogs().shown().empty());
}

TEST_F(TargetOfflineTest, SetButtonsWarnButStillReleaseTheLock) {
    for (const char* name : {"setFreq", "setMode", "setBand", "setAll"}) {
        SCOPED_TRACE(name);
        h->dialogs().clear();
        h->vars().target_locked = true;
        click(name);
        ASSERT_FALSE(h->dialogs().shown().empty());
        EXPECT_EQ(h->dialogs().shown()[0].title, "Not connected");
        EXPECT_FALSE(h->vars().target_locked);
    }
    EXPECT_TRUE(h->received().empty());
}

}  // namespace
}  // namespace tidewell::testing
