// The VFO Control section against the simulated radio: what each button sends, the
// pauses between, what the window shows after, and the error paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/controls_fixture.h"
#include "controls/vfo_panel.h"
#include "radio/radio_tables.h"

namespace tidewell::testing {
namespace {

using VfoControlTest = ConnectedTest;

struct SelectCase {
    const char* button;
    const char* letter;
    std::vector<std::string> sent;  // before the refresh
    const char* log;
    const char* title;
    const char* target_freq;
    const char* target_mode;
};

TEST_F(VfoControlTest, SelectReadsSelectsWaitsWritesBackThenForcesTheTargetFields) {
    // The sim starts with A on 7.2 MHz LSB and B on 14.23 MHz USB; B is selected first,
    // then A again, and finally A while A is already active.
    const SelectCase cases[] = {
        {"selectVfoB",
         "B",
         {"FB;", "VS1;", "FB014230000;"},
         "Selected VFO B: 14.230000 MHz  20m",
         "Selected VFO (B) — In Use",
         "14.230000",
         "USB"},
        {"selectVfoA",
         "A",
         {"FA;", "VS0;", "FA007200000;"},
         "Selected VFO A: 7.200000 MHz  40m",
         "Selected VFO (A) — In Use",
         "7.200000",
         "LSB"},
        {"selectVfoA",
         "A",
         {"FA;", "VS0;", "FA007200000;"},
         "Selected VFO A: 7.200000 MHz  40m",
         "Selected VFO (A) — In Use",
         "7.200000",
         "LSB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " -> " + c.letter);
        // The operator was editing: the forced refresh overrides that.
        h.vars().target_locked = true;
        h.vars().target_freq_var.set("1.234567");
        traffic.clear();
        const auto mark = log_mark();

        click(c.button);

        EXPECT_EQ(traffic.first(3), c.sent);
        EXPECT_GE(traffic.gap_after(1), VfoPanel::SELECT_SETTLE_S);
        // The refresh followed: a whole snapshot, and no band or mode command anywhere.
        const auto sent = traffic.commands();
        EXPECT_GT(sent.size(), 10u);
        for (const auto& command : sent) {
            EXPECT_NE(command.rfind("BS", 0), 0u) << command;
            EXPECT_FALSE(command.rfind("MD", 0) == 0 && command.size() == 5) << command;
        }
        EXPECT_EQ(logged_since(mark).front(), c.log);
        EXPECT_EQ(h.vars().active_vfo_var.get(), c.letter);
        EXPECT_EQ(h.vars().selected_title_var.get(), c.title);
        EXPECT_EQ(h.vars().target_freq_var.get(), c.target_freq);
        EXPECT_EQ(h.vars().target_mode_var.get(), c.target_mode);
        EXPECT_FALSE(h.vars().target_locked);
        EXPECT_FALSE(h.vars()._vfo_switching);
        EXPECT_EQ(h.radio().state().active, std::string(c.letter) == "A" ? VFO_A : VFO_B);
    }
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(VfoControlTest, FailedFrequencyReadSelectsNothingAndShowsTheError) {
    h.radio().add_error_command("FB");
    const auto mark = log_mark();

    click("selectVfoB");

    // Every try of the read, then no select and no refresh.
    EXPECT_EQ(traffic.commands(), (std::vector<std::string>{"FB;", "FB;", "FB;"}));
    const auto lines = logged_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "Error selecting VFO B: ";
    ASSERT_EQ(lines[0].rfind(prefix + "Unexpected reply for FB: ", 0), 0u) << lines[0];
    ASSERT_EQ(h.dialogs().shown().size(), 1u);
    EXPECT_EQ(h.dialogs().shown()[0].kind, "error");
    EXPECT_EQ(h.dialogs().shown()[0].title, "Radio error");
    EXPECT_EQ(h.dialogs().shown()[0].text, lines[0].substr(prefix.size()));
    EXPECT_EQ(h.vars().active_vfo_var.get(), "A");
    EXPECT_FALSE(h.vars()._vfo_switching);
    EXPECT_EQ(h.radio().state().active, VFO_A);
}

struct OneCommandCase {
    const char* button;
    const char* command;
    double settle;
    const char* log;
    const char* error_prefix;
};

const OneCommandCase kSwapCopy[] = {
    {"swapVfos", "SV;", VfoPanel::SWAP_SETTLE_S, "Swapped VFO A and B", "Error swapping VFOs: "},
    {"copyAToB", "AB;", VfoPanel::COPY_SETTLE_S, "Copied VFO A to B", "Error copying A to B: "},
};

TEST_F(VfoControlTest, SwapAndCopySendWaitLogAndRefresh) {
    for (const auto& c : kSwapCopy) {
        SCOPED_TRACE(c.button);
        traffic.clear();
        const auto mark = log_mark();
        const auto before = h.radio().state();

        click(c.button);

        const auto sent = traffic.commands();
        ASSERT_GT(sent.size(), 10u);  // the command, then a whole snapshot
        EXPECT_EQ(sent[0], c.command);
        EXPECT_GE(traffic.gap_after(0), c.settle);
        EXPECT_EQ(logged_since(mark).front(), c.log);
        // The refresh shows the radio's new state at once.
        const auto after = h.radio().state();
        EXPECT_EQ(h.vars().selected_freq_var.get(), hz_to_mhz_string(after.hz[VFO_A]));
        EXPECT_EQ(h.vars().unselected_freq_var.get(), hz_to_mhz_string(after.hz[VFO_B]));
        if (std::string(c.command) == "SV;") {
            EXPECT_EQ(after.hz[VFO_A], before.hz[VFO_B]);
        } else {
            EXPECT_EQ(after.hz[VFO_B], before.hz[VFO_A]);
        }
    }
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(VfoControlTest, FailedSwapOrCopyShowsTheErrorAndDoesNotRefresh) {
    for (const auto& c : kSwapCopy) {
        SCOPED_TRACE(c.button);
        h.dialogs().clear();
        traffic.clear();
        const auto mark = log_mark();

        // Every write is refused for the duration of the click; the polls are held off
        // meanwhile, as they would lose the link over it.
        h.app().station().stop_polling();
        h.radio().refuse_writes(1'000'000);
        click(c.button);
        h.radio().refuse_writes(0);
        h.app().station().start_polling();

        EXPECT_TRUE(traffic.commands().empty());
        const auto lines = logged_since(mark);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].rfind(c.error_prefix, 0), 0u) << lines[0];
        const std::string error = lines[0].substr(std::string(c.error_prefix).size());
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(h.dialogs().shown().size(), 1u);
        EXPECT_EQ(h.dialogs().shown()[0].title, "Radio error");
        EXPECT_EQ(h.dialogs().shown()[0].text, error);
    }
}

TEST_F(VfoControlTest, ClicksQueuedBehindAnActionRunInOrderAndTheWaitIsShown) {
    // Each swap holds the radio for its settle and a whole refresh snapshot, so the later
    // presses wait at the station while the window goes on. Enough of them that the wait
    // outlasts the window's check at the harness's clock speed.
    constexpr int PRESSES = 8;
    const auto before = h.radio().state();
    const auto mark = log_mark();
    for (int i = 0; i < PRESSES; ++i) find("swapVfos")->click();
    EXPECT_GT(h.app().pending_actions(), 0);
    EXPECT_TRUE(h.pump_until(
        [&] { return h.vars().radio_wait_var.get() == "Waiting for the radio…"; }, 8000));

    ASSERT_TRUE(h.settle_actions(30000));
    EXPECT_EQ(h.vars().radio_wait_var.get(), "");
    EXPECT_EQ(logged_since(mark), std::vector<std::string>(PRESSES, "Swapped VFO A and B"));
    // Each swap whole before the next: its refresh snapshot lies between two swaps.
    const auto sent = traffic.commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SV;"), PRESSES);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        if (sent[i] == "SV;") {
            EXPECT_NE(sent[i + 1], "SV;") << "at " << i;
        }
    }
    const auto after = h.radio().state();
    EXPECT_EQ(after.hz[VFO_A], before.hz[VFO_A]);
    EXPECT_EQ(after.hz[VFO_B], before.hz[VFO_B]);
}

using VfoControlOfflineTest = DisconnectedTest;

TEST_F(VfoControlOfflineTest, EveryButtonWarnsAndSendsNothing) {
    const auto mark = h->log_messages().size();
    for (const char* name : {"selectVfoA", "selectVfoB", "swapVfos", "copyAToB"}) {
        SCOPED_TRACE(name);
        h->dialogs().clear();
        click(name);
        ASSERT_EQ(h->dialogs().shown().size(), 1u);
        EXPECT_EQ(h->dialogs().shown()[0].kind, "warning");
        EXPECT_EQ(h->dialogs().shown()[0].title, "Not connected");
    }
    EXPECT_TRUE(h->received().empty());
    EXPECT_TRUE(h->messages_since(mark).empty());
    EXPECT_FALSE(h->vars()._vfo_switching);
}

}  // namespace
}  // namespace tidewell::testing
