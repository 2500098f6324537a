// Start refuses, in its order of checks, whatever it cannot run, and leaves the scanner
// idle; the checks before the mode change send nothing to the radio.
#include <functional>

#include "scanner/scanner_fixture.h"

namespace tidewell::testing {
namespace {

// Each case starts from a set-up that would run, breaks one field through `change` and presses
// Start. A refusal has to show in three places: exactly one log line, an idle window and a radio
// that was never tuned.
TEST_F(ScannerTest, StartRefusesWithItsMessageAndStaysIdle) {
    struct Case {
        const char* name;
        std::function<void(AppVars&)> change;
        // The unknown mode matches by prefix, so the text after the dash is left open there; the
        // other cases compare the whole line.
        std::string message;  // a prefix when `prefix_only`
        bool prefix_only = false;
        bool sends_nothing = true;
    };
    // The bad values sit close to the edge: From 7.300001 is 1 Hz above To 7.300000, From equal to
    // To is refused as well, and a To of two spaces counts as empty.
    const Case cases[] = {
        {"empty From", [](AppVars& v) { v.scan_from_var.set(""); },
         "Scanner: bad frequency — Frequency is empty."},
        {"empty To", [](AppVars& v) { v.scan_to_var.set("  "); },
         "Scanner: bad frequency — Frequency is empty."},
        {"From equal to To", [](AppVars& v) { v.scan_to_var.set("7.000000"); },
         "Scanner: From must be less than To."},
        {"From above To", [](AppVars& v) { v.scan_from_var.set("7.300001"); },
         "Scanner: From must be less than To."},
        {"step not a number", [](AppVars& v) { v.scan_step_var.set("1k"); },
         "Scanner: bad step — \"1k\" is not a whole number of Hz above 0."},
        // Zero would never leave From; a negative step would never reach To.
        {"step zero", [](AppVars& v) { v.scan_step_var.set("0"); },
         "Scanner: bad step — \"0\" is not a whole number of Hz above 0."},
        {"step negative", [](AppVars& v) { v.scan_step_var.set("-100"); },
         "Scanner: bad step — \"-100\" is not a whole number of Hz above 0."},
        {"unknown mode", [](AppVars& v) { v.scan_mode_var.set("FM-W"); },
         "Scanner: could not set mode — ", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_scan("7.000000", "7.300000");
        // `set_up_scan` leaves the mode alone, so it is put back here; otherwise a case placed
        // after the unknown mode would inherit "FM-W".
        h.vars().scan_mode_var.set("LSB");
        c.change(h.vars());
        traffic.clear();
        h.radio().clear_received();
        const auto mark = log_mark();
        click("scanStartButton");

        const auto lines = logged_since(mark);
        // Fatal, because `lines[0]` is read next; a failure here also skips the remaining cases.
        ASSERT_EQ(lines.size(), 1u);
        if (c.prefix_only) {
            EXPECT_TRUE(lines[0].starts_with(c.message)) << lines[0];
        } else {
            EXPECT_EQ(lines[0], c.message);
        }
        if (c.sends_nothing) {
            EXPECT_TRUE(traffic.commands().empty());
        }
        // A clock second gives a run that began despite the refusal time to change the status or
        // tune a step.
        h.pump_clock(1.0);
        EXPECT_EQ(status(), "Idle");
        EXPECT_EQ(variant_of(find("scanStartButton")), "Big");
        // `tuned` counts only FA or FB followed by a digit, so a bare "FA;" query does not fail
        // this.
        EXPECT_TRUE(tuned().empty());
    }
    EXPECT_TRUE(h.dialogs().shown().empty()) << "refusals are log lines, not dialogs";
}

TEST_F(ScannerTest, StartRefusesASecondRunAndWhileTransmitting) {
    set_up_scan("7.000000", "7.300000");
    start();
    ASSERT_EQ(status(), "Scanning…");
    // Marked after the first start, so that run's own log lines stay out of the comparison.
    auto mark = log_mark();
    traffic.clear();
    click("scanStartButton");
    EXPECT_EQ(logged_since(mark), std::vector<std::string>{"Scanner already running."});
    EXPECT_TRUE(traffic.commands().empty());
    click("scanStopButton");
    // The first run must be over, or the next Start would be refused for that run and not for
    // transmitting.
    ASSERT_TRUE(wait_status("Idle"));
    // The stop's own refresh comes 200 ms (real time) later; let it finish so its
    // exchanges are not taken for the refused start's.
    h.pump_for(300);
    ASSERT_TRUE(h.settle_actions());

    h.radio().set_mox(true);
    // The window has to show TX before Start is pressed; keying the simulated radio alone does not
    // prove the window knows.
    ASSERT_TRUE(wait_for([&] { return h.vars().rx_tx_var.get() == "TX"; }));
    mark = log_mark();
    traffic.clear();
    // Drops the first run's steps, which `tuned` would otherwise still report below.
    h.radio().clear_received();
    click("scanStartButton");
    EXPECT_EQ(logged_since(mark),
              std::vector<std::string>{"Scanner blocked: radio is transmitting."});
    EXPECT_TRUE(traffic.commands().empty());
    h.pump_clock(1.0);
    EXPECT_TRUE(tuned().empty());
    EXPECT_EQ(status(), "Idle");
    h.radio().set_mox(false);
}

class ScannerDisconnectedTest : public DisconnectedTest {};

// Without a connection the refusal is a warning dialog, not a "Scanner" log line as in the
// connected cases.
TEST_F(ScannerDisconnectedTest, StartWithoutARadioOnlyWarns) {
    const auto before = h->log_messages().size();
    click("scanStartButton");
    const auto shown = h->dialogs().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "warning");
    for (const auto& line : h->messages_since(before))
        EXPECT_FALSE(line.starts_with("Scanner")) << line;
    EXPECT_EQ(h->vars().scan_status_var.get(), "Idle");
    // Pause and Stop do nothing without a run.
    click("scanPauseButton");
    click("scanStopButton");
    EXPECT_EQ(h->vars().scan_status_var.get(), "Idle");
    // `before` was taken ahead of the Start press, so this covers all three buttons: none of them
    // may log anything.
    EXPECT_EQ(h->messages_since(before).size(), 0u);
}

}  // namespace
}  // namespace tidewell::testing
