// Connecting, losing and regaining the radio, powering it off, and the guards around
// operator actions, driven through the window against the simulated radio.
#include <gtest/gtest.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QPushButton>

#include "app_fixture.h"
#include "radio/errors.h"

namespace tidewell::testing {
namespace {

const char* const RADIO_NOT_RESPONDING =
    "The COM port opened but the radio is not answering CAT commands.\n"
    "\n"
    "This usually happens when the radio's mode selector is set to\n"
    "RTTY or a DATA sub-mode that locks the Enhanced COM port.\n"
    "\n"
    "Fix: On the physical radio, press the MODE button and select\n"
    "USB, LSB, FM, AM, or CW — then click Connect again.";

// Checks that `expected` occur in `messages` in this order (other lines may fall between).
void expect_in_order(const std::vector<std::string>& messages,
                     const std::vector<std::string>& expected) {
    auto at = messages.begin();
    for (const auto& line : expected) {
        auto found = std::find(at, messages.end(), line);
        ASSERT_NE(found, messages.end()) << "missing or out of order: " << line;
        at = found + 1;
    }
}

std::string power_look(AppHarness& h) {
    auto* button = h.widget<QPushButton>("powerButton");
    if (!button) return "no button";
    return button->text().toStdString() + "/" +
           button->property("variant").toString().toStdString();
}

TEST(Connection, StartWithoutAnyPortExplainsAndSkipsEverything) {
    AppHarness h(AppOptions().with_ports({}));
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_logged("Initial startup refresh skipped: radio not connected."));

    expect_in_order(h.log_messages(),
                    {"Ports: none found", "Log file: " + app.log_file_path().toStdString(),
                     "Settings: " + app.settings_file_path().toStdString(),
                     "Memories: " + app.memory_file_path().toStdString(),
                     "No saved COM port — select a port and click Connect.",
                     "Auto-connect skipped: no COM port in settings.",
                     "Initial startup refresh skipped: radio not connected."});
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
    EXPECT_EQ(power_look(h), "Power Off/Danger");
    EXPECT_FALSE(app.is_polling());

    // The same lines reach the screen behind the time of day.
    ASSERT_TRUE(h.pump_until([&] { return h.screen_lines().size() >= 7; }));
    const auto screen = h.screen_lines();
    const auto shown = std::find_if(screen.begin(), screen.end(), [](const std::string& line) {
        return line.ends_with("] No saved COM port — select a port and click Connect.");
    });
    ASSERT_NE(shown, screen.end());
    EXPECT_EQ(
        shown->size(),
        std::string("[HH:MM:SS] No saved COM port — select a port and click Connect.").size());
}

TEST(Connection, AutoConnectToFirstListedPortBringsTheWindowLive) {
    AppHarness h(AppOptions().with_ports({"/dev/ttySIM0", "/dev/ttySIM1"}));
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());

    // Normally the connect readout fills the window; on a slow start the start-up one
    // comes due first and does it instead.
    const std::string readout = h.logged("Initial connect readout loaded from radio.")
                                    ? "Initial connect readout loaded from radio."
                                    : "Initial startup readout loaded from radio.";
    expect_in_order(h.log_messages(),
                    {"Ports: /dev/ttySIM0, /dev/ttySIM1",
                     "Saved COM port: /dev/ttySIM0 — will auto-connect in 200 ms",
                     "Auto-connect: trying /dev/ttySIM0 at 38400 baud…",
                     "Connected to /dev/ttySIM0 at 38400 baud", "Radio ID confirmed: 0761",
                     readout});
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_EQ(h.vars().connected_var.get(), "Connected: /dev/ttySIM0");
    EXPECT_EQ(power_look(h), "Radio On/On");
    EXPECT_TRUE(app.is_polling());

    AppVars& v = h.vars();
    EXPECT_EQ(v.selected_freq_var.get(), "7.200000");
    EXPECT_EQ(v.selected_mode_var.get(), "LSB");
    EXPECT_EQ(v.selected_band_var.get(), "40m");
    EXPECT_EQ(v.unselected_freq_var.get(), "14.230000");
    EXPECT_EQ(v.unselected_mode_var.get(), "USB");
    EXPECT_EQ(v.unselected_band_var.get(), "20m");

    // The connect stored the port and speed it used.
    QFile settings(h.settings_path());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("\"port\": \"/dev/ttySIM0\""));
}

TEST(Connection, FailedAutoConnectLogsTwoLinesAndShowsNoDialog) {
    struct Case {
        const char* name;
        std::string settings;
        std::string trying;
        std::string failure_prefix;
    };
    const Case cases[] = {
        {"saved port the system does not have", R"({"port": "COM9"})",
         "Auto-connect: trying COM9 at 38400 baud…",
         "Auto-connect failed (radio may be off or port busy): could not open port COM9"},
        {"hand-edited baud that is no number", R"({"port": "/dev/ttySIM0", "baud": "fast"})",
         "Auto-connect: trying /dev/ttySIM0 at fast baud…",
         "Auto-connect failed (radio may be off or port busy): Baud rate is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppOptions().with_absent_ports({"COM9"}).with_settings(c.settings));
        h.start();
        ASSERT_TRUE(h.wait_logged("Initial startup refresh skipped: radio not connected."));

        const auto messages = h.log_messages();
        const auto failure = h.find_row(c.failure_prefix);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->event, "INFO");  // "Auto-connect failed" is no error prefix
        expect_in_order(messages, {c.trying, failure->details,
                                   "You can connect manually using the Connect button."});
        EXPECT_TRUE(h.dialogs().shown().empty());
        EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
        EXPECT_FALSE(h.app().cat().is_connected());
        // No connection was ever made, so there is nothing to lose and no retry loop.
        EXPECT_FALSE(h.logged_prefix("Connection lost"));
    }
    // The saved port stays selected even though the system does not list it.
    AppHarness h(AppOptions().with_absent_ports({"COM9"}).with_settings(R"({"port": "COM9"})"));
    h.start_and_settle();
    EXPECT_EQ(h.vars().port_var.get(), "COM9");
}

// A radio whose MODE blocks CAT: the port opens, the radio says nothing. The operator is
// warned, the first poll fails, and the reconnect loop takes over until the radio answers.
TEST(Connection, SilentRadioOnManualConnectThenReconnectLoopEveryFiveSeconds) {
    AppHarness h;
    h.radio().hang_up();  // the automatic connect at start-up finds no device
    TidewellApp& app = h.start_and_settle();
    ASSERT_TRUE(h.logged_prefix("Auto-connect failed"));

    h.radio().come_back();
    h.radio().set_silent(true);
    h.click("connectButton");

    // The click returns at once; the station opens the link and probes the radio, and
    // the outcome (lines, status, dialog) comes together.
    ASSERT_TRUE(h.pump_until([&] { return !h.dialogs().shown().empty(); }));
    EXPECT_EQ(h.vars().connected_var.get(), "Connected: /dev/ttySIM0");
    const auto warning = h.find_row("WARNING: Connected to port but radio returned no ID.");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->details,
              "WARNING: Connected to port but radio returned no ID. Check radio mode — see below.");
    EXPECT_EQ(warning->event, "ERROR");
    const auto dialogs = h.dialogs().shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "warning");
    EXPECT_EQ(dialogs[0].title, "Radio Not Responding");
    EXPECT_EQ(dialogs[0].text, RADIO_NOT_RESPONDING);

    // The first poll fails and the loss handling closes the link.
    ASSERT_TRUE(h.wait_logged("Connection lost — will retry in 5 seconds…"));
    QElapsedTimer since_loss;
    since_loss.start();
    const auto stopped = h.find_row("Polling stopped: ");
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->event, "ERROR");
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
    EXPECT_EQ(power_look(h), "Power Off/Danger");
    EXPECT_TRUE(h.pump_until([&] { return !app.cat().is_connected() && !app.is_polling(); }));

    // While the device is gone, each try fails with the two lines, 5 s apart.
    h.radio().hang_up();
    auto failures = [&] {
        const auto messages = h.log_messages();
        return static_cast<int>(std::count_if(
            messages.begin(), messages.end(),
            [](const std::string& m) { return m.rfind("Auto-connect failed", 0) == 0; }));
    };
    const int failures_before = failures();
    ASSERT_TRUE(h.pump_until([&] { return failures() > failures_before; }, 8000));
    const qint64 first_try = since_loss.elapsed();
    // Qt's default (coarse) timers may fire up to 5 % early.
    const int earliest = LinkKeeper::RECONNECT_DELAY_MS * 94 / 100;
    EXPECT_GE(first_try, earliest);
    EXPECT_LT(first_try, LinkKeeper::RECONNECT_DELAY_MS + 2000);
    EXPECT_EQ(h.log_messages().back(), "You can connect manually using the Connect button.");

    // Once the radio is back and answering, the next try connects for good.
    h.radio().come_back();
    h.radio().set_silent(false);
    ASSERT_TRUE(h.pump_until(
        [&] { return h.count_logged("Connected to /dev/ttySIM0 at 38400 baud") == 2; }, 8000));
    EXPECT_GE(since_loss.elapsed() - first_try, earliest);
    EXPECT_TRUE(h.logged("Radio ID confirmed: 0761"));
    ASSERT_TRUE(h.wait_logged("Initial connect readout loaded from radio."));
    EXPECT_EQ(h.vars().connected_var.get(), "Connected: /dev/ttySIM0");
    EXPECT_EQ(power_look(h), "Radio On/On");

    // It stays up: the pollers run on the new link and nothing is lost again.
    h.pump_clock(6.0);
    EXPECT_EQ(h.count_logged("Connection lost — will retry in 5 seconds…"), 1);
    EXPECT_TRUE(app.is_polling());
    // Automatic tries never show a dialog: still only the one from the manual connect.
    EXPECT_EQ(h.dialogs().shown().size(), 1u);
}

TEST(Connection, ManualConnectWithoutPortAsksForOne) {
    AppHarness h(AppOptions().with_ports({}));
    h.start_and_settle();
    h.click("connectButton");
    const auto dialogs = h.dialogs().shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "warning");
    EXPECT_EQ(dialogs[0].title, "COM Port");
    EXPECT_EQ(dialogs[0].text, "Choose the Enhanced COM port.");
    EXPECT_FALSE(h.app().cat().is_connected());
}

TEST(Connection, ManualConnectThatCannotOpenShowsTheErrorThenLogsIt) {
    AppHarness h;
    h.radio().hang_up();
    h.start_and_settle();
    h.dialogs().clear();
    const std::size_t before = h.log_messages().size();

    h.click("connectButton");
    ASSERT_TRUE(h.pump_until([&] { return !h.dialogs().shown().empty(); }));
    const auto dialogs = h.dialogs().shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "error");
    EXPECT_EQ(dialogs[0].title, "Connect failed");
    EXPECT_EQ(h.messages_since(before),
              std::vector<std::string>{"Connect failed: " + dialogs[0].text});
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
}

TEST(Connection, SafeCallWithoutLinkWarnsAndNeitherRunsNorLogs) {
    AppHarness h(AppOptions().with_ports({}));
    TidewellApp& app = h.start_and_settle();
    const std::size_t before = h.log_messages().size();

    for (const bool show_error : {true, false}) {
        SCOPED_TRACE(show_error);
        h.dialogs().clear();
        bool ran = false;
        const auto value = app._safe_call(
            [&] {
                ran = true;
                return 42;
            },
            "done", show_error);
        const bool void_ok = app._safe_call([&] { ran = true; }, "done", show_error);
        EXPECT_FALSE(value.has_value());
        EXPECT_FALSE(void_ok);
        EXPECT_FALSE(ran);
        const auto dialogs = h.dialogs().shown();
        ASSERT_EQ(dialogs.size(), 2u);  // the warning shows whatever show_error says
        for (const auto& d : dialogs) {
            EXPECT_EQ(d.kind, "warning");
            EXPECT_EQ(d.title, "Not connected");
            EXPECT_EQ(d.text, "Connect to the FTDX-10 Enhanced COM port first.");
        }
    }
    // A refresh needs the link too; so does the power button, which then asks nothing.
    h.dialogs().clear();
    h.refresh();
    h.click("powerButton");
    EXPECT_EQ(h.dialogs().titles(), (std::vector<std::string>{"Not connected", "Not connected"}));
    EXPECT_EQ(h.log_messages().size(), before);
}

TEST(Connection, SafeCallReportsResultsAndFailures) {
    AppHarness h;
    TidewellApp& app = h.start_and_settle();
    ASSERT_TRUE(app.cat().is_connected());
    h.dialogs().clear();

    const auto value = app._safe_call([] { return std::string("0761"); }, "Read it");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, "0761");
    EXPECT_TRUE(h.logged("Read it"));

    struct Case {
        bool show_error;
        std::size_t dialogs;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.show_error);
        h.dialogs().clear();
        const bool ok =
            app._safe_call([] { throw UnexpectedReplyError("Unexpected FA reply: '?'"); },
                           "never logged", c.show_error);
        EXPECT_FALSE(ok);
        const auto rows = h.log_rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().details, "Error: Unexpected FA reply: '?'");
        EXPECT_EQ(rows.back().event, "ERROR");
        const auto dialogs = h.dialogs().shown();
        ASSERT_EQ(dialogs.size(), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(dialogs[0].kind, "error");
            EXPECT_EQ(dialogs[0].title, "Radio error");
            EXPECT_EQ(dialogs[0].text, "Unexpected FA reply: '?'");
        }
    }
    EXPECT_FALSE(h.logged("never logged"));

    // A refresh that cannot read the radio logs the error but shows no dialog.
    h.dialogs().clear();
    h.radio().set_silent(true);
    const std::size_t before = h.log_messages().size();
    h.refresh();
    // The polls, reading beside it, may find the silence first and say so.
    const auto after = h.messages_since(before);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [](const std::string& line) { return line.starts_with("Error: "); }))
        << ::testing::PrintToString(after);
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST(Connection, PowerOffAsksFirstAndTheLossFollows) {
    AppHarness h;
    TidewellApp& app = h.start_and_settle();
    ASSERT_TRUE(app.cat().is_connected());
    h.dialogs().clear();

    h.dialogs().answer_next(false);
    h.click("powerButton");
    auto dialogs = h.dialogs().shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "question");
    EXPECT_EQ(dialogs[0].title, "Power off");
    EXPECT_EQ(dialogs[0].text, "Send CAT Power Off to the radio?");
    EXPECT_EQ(h.count_received("PS0;"), 0);
    EXPECT_FALSE(h.logged("Power Off command sent"));

    h.dialogs().answer_next(true);
    h.click("powerButton");
    EXPECT_EQ(h.count_received("PS0;"), 1);
    EXPECT_TRUE(h.logged("Power Off command sent"));
    EXPECT_FALSE(h.radio().state().powered);

    // The switched-off radio answers nothing: the next poll fails and the loss follows.
    ASSERT_TRUE(h.wait_logged("Connection lost — will retry in 5 seconds…"));
    EXPECT_TRUE(h.logged_prefix("Polling stopped: "));
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
    EXPECT_EQ(power_look(h), "Power Off/Danger");
    EXPECT_EQ(h.dialogs().shown().size(), 2u);  // the two questions, nothing else
}

}  // namespace
}  // namespace tidewell::testing
