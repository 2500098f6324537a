// Receiver-function toggles, the front-end buttons and the quick-mode buttons against the
// simulated radio, including how later snapshots repaint them.
#include <gtest/gtest.h>

#include "controls/controls_fixture.h"

namespace tidewell::testing {
namespace {

using ReceiverTest = ConnectedTest;

std::string text_of(QPushButton* button) {
    return button->text().toStdString();
}

TEST_F(ReceiverTest, FunctionTogglesSwitchOnThenOff) {
    struct Case {
        const char* button;
        const char* label;
        const char* on_command;
        const char* off_command;
        Bound<bool> AppVars::*flag;
    };
    const Case cases[] = {
        {"nbButton", "NB", "NB01;", "NB00;", &AppVars::nb_on_var},
        {"dnrButton", "DNR", "NR01;", "NR00;", &AppVars::dnr_on_var},
        {"contourButton", "CONT/APF", "CO000001;", "CO000000;", &AppVars::contour_on_var},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QPushButton* button = find(c.button);
        const std::string label = c.label;
        EXPECT_EQ(text_of(button), label + "  OFF");
        EXPECT_EQ(variant_of(button), "DspOff");
        traffic.clear();
        const auto mark = log_mark();

        click(c.button);
        EXPECT_EQ(text_of(button), label + "  ON");
        EXPECT_EQ(variant_of(button), "DspOn");
        EXPECT_TRUE((h.vars().*c.flag).get());

        click(c.button);
        EXPECT_EQ(text_of(button), label + "  OFF");
        EXPECT_EQ(variant_of(button), "DspOff");
        EXPECT_FALSE((h.vars().*c.flag).get());

        // A second press while the first is still on its way asks for the opposite of
        // the first, not of what the window showed before either.
        button->click();
        button->click();
        h.settle_actions();
        EXPECT_EQ(text_of(button), label + "  OFF");

        // One write each, no refresh.
        EXPECT_EQ(traffic.commands(), (std::vector<std::string>{c.on_command, c.off_command,
                                                                c.on_command, c.off_command}));
        EXPECT_EQ(logged_since(mark), (std::vector<std::string>{label + " ON", label + " OFF",
                                                                label + " ON", label + " OFF"}));
    }
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(ReceiverTest, AFailedToggleKeepsTheStateAndShowsNoDialog) {
    const auto mark = log_mark();
    // Every write is refused for the duration of the click; the polls are held off
    // meanwhile, as they would lose the link over it.
    h.app().station().stop_polling();
    h.radio().refuse_writes(1'000'000);
    click("nbButton");
    h.radio().refuse_writes(0);
    EXPECT_FALSE(h.app().station().record().nb) << "a refused write is not laid over the record";
    h.app().station().start_polling();
    const auto lines = logged_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("NB toggle error: ", 0), 0u) << lines[0];
    EXPECT_EQ(text_of(find("nbButton")), "NB  OFF");
    EXPECT_FALSE(h.vars().nb_on_var.get());
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(ReceiverTest, SnapshotsRepaintFunctionButtonsOnlyOnAChange) {
    // The radio's noise reduction is switched on at its front panel.
    h.radio().reply_to("NR01;");
    ASSERT_TRUE(wait_for([&] { return h.vars().dnr_on_var.get(); }));
    EXPECT_EQ(text_of(find("dnrButton")), "DNR  ON");
    EXPECT_EQ(variant_of(find("dnrButton")), "DspOn");

    // An unchanged state leaves the button alone (a marker text survives the polls).
    find("dnrButton")->setText("marker");
    h.radio().reply_to("FA007123000;");
    ASSERT_TRUE(wait_for([&] { return h.vars().selected_freq_var.get() == "7.123000"; }));
    EXPECT_EQ(text_of(find("dnrButton")), "marker");
}

TEST_F(ReceiverTest, PreampButtonsFollowThePressAndLaterTheRadio) {
    // The sim's front end starts on AMP 1; the first snapshot showed that.
    EXPECT_EQ(variant_of(find("amp1Button")), "DspOn");
    const auto mark = log_mark();

    click("amp2Button");
    EXPECT_EQ(traffic.commands(), std::vector<std::string>{"PA02;"});
    EXPECT_EQ(logged_since(mark), std::vector<std::string>{"Pre-Amp set to AMP 2"});
    EXPECT_EQ(variant_of(find("ipoButton")), "DspOff");
    EXPECT_EQ(variant_of(find("amp1Button")), "DspOff");
    EXPECT_EQ(variant_of(find("amp2Button")), "DspOn");
    EXPECT_EQ(text_of(find("amp2Button")), "AMP 2");

    h.radio().reply_to("PA00;");  // IPO chosen on the radio
    ASSERT_TRUE(wait_for([&] { return h.vars().preamp_mode_var.get() == 0; }));
    EXPECT_EQ(variant_of(find("ipoButton")), "DspOn");
    EXPECT_EQ(variant_of(find("amp1Button")), "DspOff");
    EXPECT_EQ(variant_of(find("amp2Button")), "DspOff");
}

TEST_F(ReceiverTest, QuickButtonsAlternateEachOnItsOwnAndKeepTheFrequency) {
    struct Press {
        const char* button;
        const char* mode;
        const char* command;
    };
    const Press presses[] = {
        {"quickDATA", "DATA-U", "MD0C;"}, {"quickSSB", "USB", "MD02;"},
        {"quickDATA", "DATA-L", "MD08;"}, {"quickSSB", "LSB", "MD01;"},
        {"quickSSB", "USB", "MD02;"},     {"quickCW", "CW-U", "MD03;"},
        {"quickRTTY", "RTTY-U", "MD09;"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(p.button) + " -> " + p.mode);
        traffic.clear();
        const auto mark = log_mark();
        click(p.button);
        // Set Mode: read, mode, the same frequency back, then the refresh.
        EXPECT_EQ(traffic.first(3), (std::vector<std::string>{"FA;", p.command, "FA007200000;"}));
        const std::string name = std::string(p.button).substr(5);
        EXPECT_EQ(logged_since(mark),
                  (std::vector<std::string>{
                      std::string("Set VFO A mode to ") + p.mode + " (frequency preserved)",
                      "Quick button: " + name + " -> " + p.mode}));
        EXPECT_EQ(h.vars().target_mode_var.get(), p.mode);
    }
    EXPECT_EQ(h.radio().state().hz[VFO_A], 7'200'000);
}

using ReceiverOfflineTest = DisconnectedTest;

TEST_F(ReceiverOfflineTest, TogglesWarnWhileQuickButtonsOnlyChangeTheField) {
    for (const char* name : {"nbButton", "dnrButton", "contourButton", "ipoButton", "amp2Button"}) {
        SCOPED_TRACE(name);
        h->dialogs().clear();
        click(name);
        ASSERT_EQ(h->dialogs().shown().size(), 1u);
        EXPECT_EQ(h->dialogs().shown()[0].title, "Not connected");
    }
    EXPECT_EQ(find("nbButton")->text().toStdString(), "NB  OFF");
    EXPECT_EQ(variant_of(find("ipoButton")), "DspOn");
    EXPECT_EQ(variant_of(find("amp2Button")), "DspOff");

    h->dialogs().clear();
    const auto mark = h->log_messages().size();
    click("quickCW");
    click("quickCW");
    EXPECT_EQ(h->vars().target_mode_var.get(), "CW-L");
    EXPECT_EQ(h->messages_since(mark),
              (std::vector<std::string>{"Quick button: CW -> CW-U", "Quick button: CW -> CW-L"}));
    EXPECT_TRUE(h->dialogs().shown().empty());
    EXPECT_TRUE(h->received().empty());
}

}  // namespace
}  // namespace tidewell::testing
