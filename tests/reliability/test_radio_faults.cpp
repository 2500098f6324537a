// The running window against a radio that misbehaves in every way a USB CAT line does:
// silence in the middle of a snapshot, "?;" answers, stray and high bytes, split and
// doubled replies, refused writes, power-off and a pulled cable. Whatever happens the UI
// keeps going, the loss is reported with the link's own message, the status says
// "Disconnected", the first reconnect try after the radio is back succeeds, and then
// exactly one main poller and one S-meter poller run again.
#include <gtest/gtest.h>

#include <QPushButton>

#include "reliability_fixture.h"

namespace tidewell::testing {
namespace {

const char* const PORT = "/dev/ttySIM0";
const std::string CONNECTED_LINE = "Connected to /dev/ttySIM0 at 38400 baud";
const std::string LOST_LINE = "Connection lost — will retry in 5 seconds…";
const std::string READOUT_LINE = "Initial connect readout loaded from radio.";

// How the loss line must read: exactly one text, or any of a set.
struct Expected {
    enum Kind { NoLoss, Exact, OneOf } kind = NoLoss;
    std::string text;
    std::set<std::string> texts;

    bool matches(const std::string& error) const {
        switch (kind) {
            case Exact:
                return error == text;
            case OneOf:
                return texts.count(error) != 0;
            case NoLoss:
                break;
        }
        return false;
    }
};

Expected no_loss() {
    return {};
}
Expected loss(std::string text) {
    return {Expected::Exact, std::move(text), {}};
}
Expected loss_one_of(std::set<std::string> texts) {
    return {Expected::OneOf, {}, std::move(texts)};
}

struct FaultCase {
    const char* name;
    // Where in the main poller's fast snapshot the fault starts ("" = at once, from the
    // UI thread, for faults the operator causes).
    std::string after;
    std::function<void(AppHarness&)> inflict;
    // The radio comes back (or the fault ends).
    std::function<void(AppHarness&)> restore;
    Expected expected;
    // Lines the fault itself logs before the loss (an operator action), in order.
    std::vector<std::string> lines_before_loss = {};
    // Dialog titles the case may show (only questions the operator answers).
    std::vector<std::string> dialogs = {};
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.name;
}

const FaultCase CASES[] = {
    {"silent_mid_snapshot", "FB;", [](AppHarness& h) { h.radio().set_silent(true); },
     [](AppHarness& h) { h.radio().set_silent(false); }, loss("Unexpected MD reply: ''")},
    {"answers_question_mark", "PA0;", [](AppHarness& h) { h.radio().set_error_all(true); },
     [](AppHarness& h) { h.radio().set_error_all(false); }, loss("Unexpected VS reply: ''")},
    {"writes_refused", "PA0;", [](AppHarness& h) { h.radio().refuse_writes(1'000'000); },
     [](AppHarness& h) { h.radio().refuse_writes(0); }, loss("write failed: Permission denied")},
    {"switched_off_by_operator",
     "",
     [](AppHarness& h) {
         h.dialogs().answer_next(true);
         h.click("powerButton");
     },
     [](AppHarness& h) { h.radio().power_on(); },
     loss_one_of(silent_snapshot_failures()),
     {"Power Off command sent"},
     {"Power off"}},
    // Pulled at any moment: the exchange in flight fails on its write or on its read.
    {"usb_unplugged", "", [](AppHarness& h) { h.radio().hang_up(); },
     [](AppHarness& h) { h.radio().come_back(); },
     loss_one_of({"write failed: the device has hung up", "read failed: the device has hung up"})},
    // Faults the link absorbs: the window stays live.
    {"stray_and_high_bytes", "PA0;",
     [](AppHarness& h) {
         h.radio().set_stray(std::string(Faults::DEFAULT_STRAY_BEFORE),
                             std::string(Faults::DEFAULT_STRAY_AFTER));
     },
     [](AppHarness& h) { h.radio().set_stray("", ""); }, no_loss()},
    {"question_mark_in_front", "PA0;", [](AppHarness& h) { h.radio().set_stray("?;?; ", ""); },
     [](AppHarness& h) { h.radio().set_stray("", ""); }, no_loss()},
    {"one_write_refused", "PA0;", [](AppHarness& h) { h.radio().refuse_writes(1); },
     [](AppHarness& h) { h.radio().refuse_writes(0); }, no_loss()},
    // The rest of a split reply is awaited; of a doubled one, one copy is read.
    {"split_replies", "PA0;", [](AppHarness& h) { h.radio().set_split_ms(150); },
     [](AppHarness& h) { h.radio().set_split_ms(0); }, no_loss()},
    {"doubled_replies", "PA0;", [](AppHarness& h) { h.radio().set_doubled(true); },
     [](AppHarness& h) { h.radio().set_doubled(false); }, no_loss()},
};

std::string power_look(AppHarness& h) {
    auto* button = h.widget<QPushButton>("powerButton");
    return button ? button->text().toStdString() : "no button";
}

// Retunes VFO A at the radio (its own knob) and waits for the window to show it.
bool window_follows_the_radio(AppHarness& h, const std::string& command, const std::string& mhz) {
    h.radio().reply_to(command);
    return h.pump_until([&] { return h.vars().selected_freq_var.get() == mhz; }, 4000);
}

class RadioFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RadioFault, WindowSurvivesReportsAndComesBackWithOnePollerPair) {
    const FaultCase& c = GetParam();
    AppHarness h;
    const DumpLogOnFailure dump([&h] { return h.log_messages(); });
    ASSERT_TRUE(start_live(h));
    TidewellApp& app = h.app();
    LinkWatch link(h);
    UiWatch ui(app);
    const std::size_t mark = h.log_messages().size();

    if (c.after.empty()) {
        c.inflict(h);
    } else {
        link.strike_after(c.after, [&h, &c] { c.inflict(h); });
        ASSERT_TRUE(h.pump_until([&] { return link.struck(); }));
    }

    if (c.expected.kind == Expected::NoLoss) {
        // Two full poll cycles under the fault, and the window still follows the radio.
        ASSERT_TRUE(window_follows_the_radio(h, "FA007123000;", "7.123000"));
        h.pump_clock(5.0);
        const auto since = h.messages_since(mark);
        EXPECT_TRUE(starting_with(since, "Polling stopped").empty());
        EXPECT_TRUE(starting_with(since, "Error").empty());
        EXPECT_TRUE(starting_with(since, "Connection lost").empty());
        EXPECT_EQ(h.vars().connected_var.get(), std::string("Connected: ") + PORT);
        EXPECT_EQ(h.radio().faults().refused_writes, 0) << "a refused write was retried";
        c.restore(h);
    } else {
        ASSERT_TRUE(h.wait_logged(LOST_LINE)) << "no loss reported";
        QElapsedTimer since_return;
        // The loss is handled on the UI thread at once: status, button and link.
        EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
        EXPECT_EQ(power_look(h), "Power Off");
        EXPECT_FALSE(app.cat().is_connected());

        const auto rows = h.log_rows();
        std::vector<LogRow> since(rows.begin() + static_cast<std::ptrdiff_t>(mark), rows.end());
        std::vector<std::string> texts;
        for (const auto& row : since) texts.push_back(row.details);
        const auto stopped = starting_with(texts, "Polling stopped: ");
        ASSERT_EQ(stopped.size(), 1u) << "one loss, one line";
        const std::string error = stopped[0].substr(std::string("Polling stopped: ").size());
        EXPECT_TRUE(c.expected.matches(error)) << error;
        // The lines since the fault: the operator's own, the poller's, then the loss.
        std::vector<std::string> expected = c.lines_before_loss;
        expected.push_back(stopped[0]);
        expected.push_back(LOST_LINE);
        EXPECT_EQ(texts, expected);
        for (const auto& row : since) {
            EXPECT_EQ(row.event, row.details.starts_with("Polling stopped") ? "ERROR" : "INFO")
                << row.details;
        }
        EXPECT_TRUE(h.pump_until([&] { return !app.is_polling(); }))
            << "the loss ends the polling";

        // The radio is back at the worst moment: right after the loss, so the whole first
        // 5-second step passes before the try that must succeed.
        const int readouts = h.count_logged(READOUT_LINE);
        c.restore(h);
        since_return.start();
        ASSERT_TRUE(h.pump_until([&] { return h.count_logged(CONNECTED_LINE) == 2; },
                                 LinkKeeper::RECONNECT_DELAY_MS + 3000));
        const qint64 reconnect_ms = since_return.elapsed();
        RecordProperty("reconnect_ms", static_cast<int>(reconnect_ms));
        EXPECT_LT(reconnect_ms, LinkKeeper::RECONNECT_DELAY_MS + 1500);
        ASSERT_TRUE(h.pump_until([&] { return h.count_logged(READOUT_LINE) == readouts + 1; }));
        const auto after = h.messages_since(mark + expected.size());
        EXPECT_EQ(after, (std::vector<std::string>{CONNECTED_LINE, "Radio ID confirmed: 0761",
                                                   "TX state raw: TX=TX0; MX=MX0;", READOUT_LINE}));
        EXPECT_EQ(h.vars().connected_var.get(), std::string("Connected: ") + PORT);
        EXPECT_EQ(power_look(h), "Radio On");
        ASSERT_TRUE(window_follows_the_radio(h, "FA007123000;", "7.123000"));
    }

    // Still polling at the end.
    h.pump_clock(3.0);
    EXPECT_TRUE(app.is_polling());
    EXPECT_TRUE(h.app().cat().is_connected());
    EXPECT_FALSE(h.logged_prefix("Error: "));
    EXPECT_EQ(h.count_logged(LOST_LINE), c.expected.kind == Expected::NoLoss ? 0 : 1);
    EXPECT_EQ(h.dialogs().titles(), c.dialogs);

    // The UI never stalled, and the window still closes at once.
    RecordProperty("longest_ui_gap_ms", static_cast<int>(ui.longest_gap_ms()));
    EXPECT_LT(ui.longest_gap_ms(), 1500);
    link.stop();
    EXPECT_LT(h.close(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadioFault, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tidewell::testing
