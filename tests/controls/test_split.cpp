// The Split section against the simulated radio: split on and off with the offset, the
// transmit floor, swapping while split stays on, the clarifier, and failures that still
// show what the operator asked for until the next snapshot.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <functional>

#include "quiet_window.h"

namespace tidewell::testing {
namespace {

// Presses the split, offset and clarifier buttons against a simulated radio and compares three
// things: the commands the radio received, the state it then holds, and what the window shows.
// Each test runs on its own fixture and so on its own window `w`, whose harness `w.h` reaches the
// widgets, log, dialogs and radio. The helpers read from it at the moment of the call and keep
// nothing. Where a test changes the radio first, it refreshes the window and then clears the
// received list before pressing, so that its checks see that press alone.
class Split : public ::testing::Test {
  protected:
    std::string text_of(const char* label) {
        return w.h.widget<QLabel>(label)->text().toStdString();
    }
    std::string field(const char* name) {
        return w.h.widget<QLineEdit>(name)->text().toStdString();
    }
    // "Big" is the neutral look. The button that matches the current state carries "On" or "Off"
    // instead, so with split on the pair reads "On" and "Big", and with split off "Big" and "Off".
    std::string look(const char* button) {
        return w.h.widget<QPushButton>(button)->property("variant").toString().toStdString();
    }
    QSpinBox* offset() { return w.h.widget<QSpinBox>("txOffsetSpin"); }
    // Types into the offset field as the operator does.
    void type_offset(const char* text) {
        // Editing the inner line edit can leave text that is not yet a number, such as "-", which
        // setValue() could not. insert() replaces the selection; without selectAll() the new
        // digits would join the old ones.
        auto* edit = offset()->findChild<QLineEdit*>();
        edit->selectAll();
        edit->insert(QString::fromLatin1(text));
    }
    std::vector<std::string> received() { return w.h.received(); }
    bool sent(const std::string& command) { return w.h.count_received(command) > 0; }
    // A command that was not received gives the list's size, which is past every real position.
    // Check with sent() that both commands are there before comparing their positions.
    std::ptrdiff_t position_of(const std::string& command) {
        const auto all = received();
        return std::find(all.begin(), all.end(), command) - all.begin();
    }

    QuietWindow w;
};

TEST_F(Split, StartsOffWithTheOffLook) {
    EXPECT_EQ(text_of("splitStatusLabel"), "OFF");
    EXPECT_EQ(look("splitOnButton"), "Big");
    EXPECT_EQ(look("splitOffButton"), "Off");
    EXPECT_EQ(text_of("xfcStatusLabel"), "OFF");
}

TEST_F(Split, OnWithZeroOffsetPutsTransmitOnReceive) {
    // Typed even though it is zero, so the result does not depend on what the field starts with.
    type_offset("0");
    w.h.click("splitOnButton");

    EXPECT_TRUE(w.h.logged("Split ON — TX offset +0 Hz"));
    const SimState radio = w.h.radio().state();
    EXPECT_TRUE(radio.split);
    EXPECT_EQ(radio.hz[VFO_B], radio.hz[VFO_A]);
    // The whole list is compared, so order counts: B is moved to A's frequency before ST1, and
    // split never starts on B's old one. No reads follow, so the fields below are filled without a
    // refresh.
    EXPECT_EQ(received(), (std::vector<std::string>{"VS;", "FA;", "FB007200000;", "ST1;"}));
    EXPECT_EQ(field("splitRfFreqField"), "7.200000");
    EXPECT_EQ(field("splitTxFreqField"), "7.200000");
    EXPECT_EQ(text_of("splitStatusLabel"), "ON");
    EXPECT_EQ(look("splitOnButton"), "On");
    EXPECT_EQ(look("splitOffButton"), "Big");
}

TEST_F(Split, OffsetMovesTheOtherVfoNeverBelowTheFloor) {
    struct Case {
        const char* name;
        const char* radio;  // the radio before the press
        const char* typed;  // beyond the arrows' +/-100 kHz, as typed
        const char* button;
        const char* written;
        const char* logged;
        const char* status;  // "Set TX Offset" leaves split alone
        const char* rf;
        const char* tx;
    };
    // The offset is added to the active VFO and the sum is written to the other one. 1900000 -
    // 500000 gives 1400000, which is raised to the floor of 1800000, while the log keeps the
    // offset as typed. With B active, 14200000 + 1500 goes to A. The rows share one window, so
    // each sets the active VFO, its frequency and split itself.
    const Case cases[] = {
        {"On below the floor", "VS0;FA001900000;ST0;", "-500000", "splitOnButton", "FB001800000;",
         "Split ON — TX offset -500000 Hz", "ON", "1.900000", "1.800000"},
        {"Set below the floor", "VS0;FA001900000;ST0;", "-500000", "setTxOffsetButton",
         "FB001800000;", "TX offset applied: -500000 Hz", "OFF", "1.900000", "1.800000"},
        {"Set with B active", "VS1;FB014200000;ST0;", "1500", "setTxOffsetButton", "FA014201500;",
         "TX offset applied: +1500 Hz", "OFF", "14.200000", "14.201500"},
        {"Set with split on", "VS0;FA007100000;ST1;", "250000", "setTxOffsetButton", "FB007350000;",
         "TX offset applied: +250000 Hz", "ON", "7.100000", "7.350000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.radio_does(c.radio);
        w.h.refresh();
        w.h.radio().clear_received();
        type_offset(c.typed);

        w.h.click(c.button);

        EXPECT_TRUE(sent(c.written));
        EXPECT_TRUE(w.h.logged(c.logged));
        EXPECT_EQ(text_of("splitStatusLabel"), c.status);
        EXPECT_EQ(w.h.radio().state().split, std::string(c.status) == "ON");
        EXPECT_EQ(field("splitRfFreqField"), c.rf);
        EXPECT_EQ(field("splitTxFreqField"), c.tx);
        if (std::string(c.button) == "setTxOffsetButton") {
            // rfind() from position 0 matches only a prefix, so this rules out reading split as
            // well as writing it.
            for (const auto& command : received()) EXPECT_NE(command.rfind("ST", 0), 0u);
        }
    }
}

TEST_F(Split, ToggleWithSplitOffSwapsThenTurnsSplitOn) {
    w.h.click("toggleSplitButton");

    ASSERT_TRUE(sent("SV;"));
    ASSERT_TRUE(sent("ST1;"));
    EXPECT_LT(position_of("SV;"), position_of("ST1;"));
    EXPECT_TRUE(w.h.radio().state().split);
    EXPECT_TRUE(w.h.logged("Toggle Split — VFOs swapped, split kept ON"));
    EXPECT_EQ(text_of("splitStatusLabel"), "ON");
    EXPECT_EQ(look("splitOnButton"), "On");
    // A's old frequency is now B's, and A receives.
    EXPECT_EQ(field("splitRfFreqField"), "14.230000");
    EXPECT_EQ(field("splitTxFreqField"), "7.200000");
}

TEST_F(Split, OffTurnsSplitOffAndReadsBothFrequencies) {
    // B is put on 7.205000 so that the expected transmit field differs from A's frequency; a value
    // copied from A would fail.
    w.radio_does("ST1;FB007205000;");
    w.h.click("splitOffButton");

    EXPECT_FALSE(w.h.radio().state().split);
    EXPECT_TRUE(w.h.logged("Split OFF"));
    EXPECT_EQ(text_of("splitStatusLabel"), "OFF");
    EXPECT_EQ(look("splitOffButton"), "Off");
    EXPECT_EQ(field("splitRfFreqField"), "7.200000");
    EXPECT_EQ(field("splitTxFreqField"), "7.205000");
}

TEST_F(Split, XfcPressedTwiceSwitchesTheClarifierOnThenOff) {
    w.h.click("xfcButton");
    EXPECT_EQ(text_of("xfcStatusLabel"), "ON");
    w.h.click("xfcButton");
    EXPECT_EQ(text_of("xfcStatusLabel"), "OFF");

    // One write for each press and no reads, so the second press has to work from the state the
    // first one left.
    EXPECT_EQ(received(), (std::vector<std::string>{"RT1;", "RT0;"}));
    EXPECT_TRUE(w.h.logged("XFC ON"));
    EXPECT_TRUE(w.h.logged("XFC OFF"));
}

TEST_F(Split, AFailedActionStillShowsWhatWasAskedUntilTheNextSnapshot) {
    struct Case {
        const char* button;
        std::function<void(SimRadio&)> fault;
        const char* label;
        const char* shown;
        const char* not_sent;
    };
    // Each fault stops the action before the radio takes the command in not_sent. In the first row
    // it hits the frequency read, which comes ahead of ST1.
    const Case cases[] = {
        {"splitOnButton", [](SimRadio& r) { r.add_error_command("FA"); }, "splitStatusLabel", "ON",
         "ST1;"},
        {"toggleSplitButton", [](SimRadio& r) { r.refuse_writes(2); }, "splitStatusLabel", "ON",
         "ST1;"},
        {"xfcButton", [](SimRadio& r) { r.refuse_writes(2); }, "xfcStatusLabel", "ON", "RT1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Brings the labels back to the radio's real state. The first row leaves the split label
        // at "ON", and the second would otherwise pass without its press doing anything.
        w.h.refresh();
        w.h.dialogs().clear();
        const std::size_t logged_before = w.h.log_messages().size();
        c.fault(w.h.radio());

        w.h.click(c.button);

        EXPECT_EQ(text_of(c.label), c.shown);
        EXPECT_FALSE(sent(c.not_sent));
        ASSERT_EQ(w.h.dialogs().titles(), std::vector<std::string>{"Radio error"});
        const auto lines = w.h.messages_since(logged_before);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& m) { return m.rfind("Error: ", 0) == 0; }));

        // Faults must be gone before the next refresh, which has to read the radio, both for the
        // next row and after the loop.
        w.h.radio().clear_faults();
        w.h.radio().clear_error_commands();
    }
    // The radio never went into split: the next snapshot says so.
    w.h.refresh();
    EXPECT_EQ(text_of("splitStatusLabel"), "OFF");
    EXPECT_EQ(look("splitOnButton"), "Big");
    EXPECT_EQ(look("splitOffButton"), "Off");
}

TEST_F(Split, NothingHappensWithoutALinkOrWithHalfTypedOffset) {
    w.h.app().cat().disconnect();
    for (const char* button : {"splitOnButton", "splitOffButton", "toggleSplitButton",
                               "setTxOffsetButton", "xfcButton"}) {
        w.h.click(button);
    }
    // One warning for each of the five buttons pressed.
    EXPECT_EQ(w.h.dialogs().titles(), std::vector<std::string>(5, "Not connected"));

    w.h.app().cat().connect("/dev/ttySIM0", 38400);
    // Cleared after reconnecting, so the empty list expected below covers only the two presses
    // with the half-typed offset.
    w.h.radio().clear_received();
    const std::size_t logged_before = w.h.log_messages().size();
    type_offset("-");
    w.h.click("splitOnButton");
    w.h.click("setTxOffsetButton");
    EXPECT_TRUE(w.h.messages_since(logged_before).empty());

    EXPECT_TRUE(received().empty());
    EXPECT_EQ(text_of("splitStatusLabel"), "OFF");
    EXPECT_EQ(text_of("xfcStatusLabel"), "OFF");
}

TEST_F(Split, OffsetArrowsStopAtOneHundredKilohertz) {
    // Five steps from 99999 would pass 100000 even at 1 Hz a step, so the value has to be held at
    // the limit. The limit belongs to the arrows: typed offsets such as -500000 go beyond it.
    offset()->setValue(99'999);
    offset()->stepBy(5);
    EXPECT_EQ(w.h.vars().tx_offset_var.get(), 100'000);
    offset()->setValue(-99'999);
    offset()->stepBy(-5);
    EXPECT_EQ(w.h.vars().tx_offset_var.get(), -100'000);
}

}  // namespace
}  // namespace tidewell::testing
