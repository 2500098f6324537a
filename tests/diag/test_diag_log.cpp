// Diagnostic logging in the real window: the switches, the CAT lines, the receive/transmit
// lines with their rate limits, the heartbeat and clearing the screen log.
#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/controls_fixture.h"
#include "diag/diag_log.h"

namespace tidewell::testing {
namespace {

Snapshot transmitting(bool tx) {
    Snapshot snap;
    snap.tx_active = tx;
    snap.mox = tx;
    if (tx)
        snap.tx_debug_raw =
            std::vector<std::string>{"RM3=RM3045", "RM4=RM4000", "RM5=RM5120", "RM6=RM6010"};
    snap.tx_state_raw = {tx ? "TX1" : "TX0", tx ? "MX1" : "MX0"};
    return snap;
}

class DiagWindow : public DisconnectedTest {
  protected:
    std::size_t mark() const { return h->log_messages().size(); }
    std::vector<std::string> since(std::size_t from) const { return h->messages_since(from); }
    // One snapshot through the window's own snapshot application, which logs the meter
    // block and then the state lines.
    void apply(const Snapshot& snap) { h->app()._apply_snapshot(snap); }
};

TEST_F(DiagWindow, SwitchesFlipTextStyleAndSayWhatTheyDo) {
    struct Case {
        const char* button;
        const char* off_text;
        const char* on_line;
        const char* off_line;
    };
    const Case cases[] = {
        {"_log_tx_btn", "Log TX Meters",
         "TX meter logging ENABLED \u2014 raw RM/TX/MX data will be logged while transmitting.",
         "TX meter logging disabled."},
        {"_log_cat_btn", "Log CAT Traffic",
         "CAT traffic logging ENABLED \u2014 every command/reply will be logged.",
         "CAT traffic logging disabled."},
        {"_log_hb_btn", "Log Heartbeat", "Poll heartbeat logging ENABLED.",
         "Poll heartbeat logging disabled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = find(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), c.off_text);
        EXPECT_EQ(variant_of(button), "Big");
        const auto from = mark();
        button->click();
        EXPECT_EQ(button->text().toStdString(), std::string(c.off_text) + "  ON");
        EXPECT_EQ(variant_of(button), "On");
        button->click();
        EXPECT_EQ(button->text().toStdString(), c.off_text);
        EXPECT_EQ(variant_of(button), "Big");
        EXPECT_EQ(since(from), (std::vector<std::string>{c.on_line, c.off_line}));
    }
    EXPECT_EQ(find("_log_clear_btn")->text().toStdString(), "Clear Log");
}

TEST(CatTrafficLine, ReplyAfterTwoBlanksOrNothing) {
    EXPECT_EQ(cat_traffic_line("FA;", "FA014074000;"), "CAT >> FA;  << FA014074000;");
    EXPECT_EQ(cat_traffic_line("FA014074000;", ""), "CAT >> FA014074000;");
}

TEST_F(DiagWindow, OneSnapshotLogsBlockThenChangeThenRawLineWithinRateLimits) {
    // Off: transmitting still logs the change lines, but no block and no raw line.
    auto from = mark();
    apply(transmitting(true));
    apply(transmitting(false));
    apply(transmitting(false));
    EXPECT_EQ(since(from), (std::vector<std::string>{"PTT ON \u2014 transmitting.",
                                                     "PTT OFF \u2014 back to RX."}));

    click("_log_tx_btn");
    from = mark();
    apply(transmitting(true));
    EXPECT_EQ(since(from),
              (std::vector<std::string>{"TX meter debug:", "RM3=RM3045", "RM4=RM4000", "RM5=RM5120",
                                        "RM6=RM6010", "PTT ON \u2014 transmitting.",
                                        "TX state raw: TX=TX1 MX=MX1"}));
    EXPECT_EQ(h->find_row("TX meter debug:")->event, "TX_METERS");
    EXPECT_EQ(h->find_row("TX state raw:")->event, "TX_STATE");

    // Sooner than 1.5 s: neither the block nor the raw line.
    from = mark();
    apply(transmitting(true));
    h->shift_wall_time(1.4);
    apply(transmitting(true));
    EXPECT_TRUE(since(from).empty());
    h->shift_wall_time(0.2);
    apply(transmitting(true));
    const auto later = since(from);
    ASSERT_EQ(later.size(), 6u);
    EXPECT_EQ(later.front(), "TX meter debug:");
    EXPECT_EQ(later.back(), "TX state raw: TX=TX1 MX=MX1");

    // Forced (initial readout): the raw line whatever the interval; in receive no change
    // line, even though the state changed.
    from = mark();
    h->app()._log_tx_state_from_snapshot(transmitting(false), true);
    EXPECT_EQ(since(from), (std::vector<std::string>{"TX state raw: TX=TX0 MX=MX0"}));
    from = mark();
    h->app()._log_tx_state_from_snapshot(transmitting(true), true);
    h->app()._log_tx_state_from_snapshot(transmitting(true), true);
    EXPECT_EQ(since(from), (std::vector<std::string>{
                               "PTT ON \u2014 transmitting.", "TX state raw: TX=TX1 MX=MX1",
                               "PTT ON \u2014 transmitting.", "TX state raw: TX=TX1 MX=MX1"}));

    // A radio that answered neither state read still gets its raw line, both sides empty.
    Snapshot unanswered = transmitting(false);
    unanswered.tx_state_raw = {"", ""};
    from = mark();
    h->app()._log_tx_state_from_snapshot(unanswered, true);
    EXPECT_EQ(since(from), (std::vector<std::string>{"TX state raw: TX= MX="}));
}

TEST_F(DiagWindow, HeartbeatAtMostEveryFiveSeconds) {
    auto from = mark();
    h->app()._log_poll_heartbeat();
    EXPECT_TRUE(since(from).empty());

    click("_log_hb_btn");
    from = mark();
    h->app()._log_poll_heartbeat();  // none since start: at once
    h->app()._log_poll_heartbeat();
    h->shift_wall_time(4.9);
    h->app()._log_poll_heartbeat();
    EXPECT_EQ(since(from), (std::vector<std::string>{"Polling heartbeat"}));
    h->shift_wall_time(0.2);
    h->app()._log_poll_heartbeat();
    EXPECT_EQ(h->count_logged("Polling heartbeat"), 2);
    EXPECT_EQ(h->find_row("Polling heartbeat")->event, "HEARTBEAT");
}

TEST_F(DiagWindow, ClearLogEmptiesTheScreenButNotTheFile) {
    ASSERT_TRUE(h->pump_until([&] { return !h->screen_lines().empty(); }));
    const auto rows_before = h->log_rows().size();
    click("_log_clear_btn");
    EXPECT_EQ(h->log_rows().size(), rows_before + 1);
    EXPECT_EQ(h->log_rows().back().details, "Log display cleared.");
    // Only lines still queued at the click, then the clearing line, are on screen.
    const auto shows = [&](const std::string& part) {
        const auto lines = h->screen_lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    ASSERT_TRUE(h->pump_until([&] { return shows("Log display cleared."); }));
    EXPECT_FALSE(shows("Log file: "));
    EXPECT_NE(h->screen_lines().back().find("Log display cleared."), std::string::npos);
}

class DiagConnected : public ConnectedTest {};

TEST_F(DiagConnected, CatLinesFollowTheEnabledLineAndStopAfterDisabled) {
    click("_log_cat_btn");
    auto& cat = h.app().cat();
    cat.set_vfo_a(14'074'000);  // write-only: no reply part
    ASSERT_TRUE(h.wait_logged("CAT >> FA014074000;"));
    ASSERT_TRUE(h.wait_logged("CAT >> FA;  << FA014074000;"));  // the pollers' reads
    const auto messages = h.log_messages();
    const auto enabled =
        std::find(messages.begin(), messages.end(),
                  "CAT traffic logging ENABLED \u2014 every command/reply will be logged.");
    const auto first_cat = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("CAT >> ", 0) == 0;
    });
    EXPECT_LT(enabled - messages.begin(), first_cat - messages.begin());
    EXPECT_EQ(h.find_row("CAT >> ")->event, "CAT");

    click("_log_cat_btn");
    h.pump_for(300);  // posts of exchanges already under way arrive
    const auto count = h.log_messages().size();
    h.pump_for(1500);
    for (const auto& m : h.messages_since(count)) EXPECT_NE(m.rfind("CAT >> ", 0), 0u) << m;
}

// The heartbeat comes from the running main poller's own posts, and no oftener than every
// 5 s of wall time however many snapshots go by.
TEST_F(DiagConnected, HeartbeatFollowsTheRealPoller) {
    click("_log_hb_btn");
    ASSERT_TRUE(h.wait_logged("Polling heartbeat"));
    EXPECT_EQ(h.find_row("Polling heartbeat")->event, "HEARTBEAT");
    h.pump_clock(6.0);  // about three poll cycles, under a second of wall time
    EXPECT_EQ(h.count_logged("Polling heartbeat"), 1);
    h.shift_wall_time(5.0);
    ASSERT_TRUE(h.pump_until([&] { return h.count_logged("Polling heartbeat") == 2; }));
}

}  // namespace
}  // namespace tidewell::testing
