// Polling against the simulated radio: one thread polls whatever the operator does, the
// radio's knob shows between snapshots, prompt shutdown in the middle of a read, and the
// transmit time-out.
#include <gtest/gtest.h>

#include <QSpinBox>
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "app_fixture.h"

namespace tidewell::testing {
namespace {

struct PollerCount {
    int main = 0;  // threads that read whole snapshots (they start with "TX;")
    int sm = 0;    // threads that read the S-meter
};

// Watches which threads talk to the radio for `clock_seconds` of clock time.
PollerCount count_poller_threads(AppHarness& h, double clock_seconds) {
    std::mutex mutex;
    std::map<std::thread::id, std::set<std::string>> sent_by;
    auto record =
        std::make_shared<std::function<void(const std::string&)>>([&](const std::string& sent) {
            std::lock_guard<std::mutex> guard(mutex);
            sent_by[std::this_thread::get_id()].insert(sent);
        });
    std::weak_ptr<std::function<void(const std::string&)>> weak = record;
    h.app().cat().set_cat_log_callback([weak](const std::string& sent, const std::string&) {
        if (auto fn = weak.lock()) (*fn)(sent);
    });
    h.pump_clock(clock_seconds);
    h.app().cat().set_cat_log_callback(nullptr);
    record.reset();

    std::lock_guard<std::mutex> guard(mutex);
    PollerCount count;
    for (const auto& [id, commands] : sent_by) {
        if (commands.count("TX;")) ++count.main;
        if (commands.count("SM0;")) ++count.sm;
    }
    return count;
}

TEST(Polling, OneThreadPollsWhateverTheConnectsAndLosses) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    const int readouts_before = h.count_logged("Initial connect readout loaded from radio.");

    // Impatient operator: Connect twice in a row while the pollers run.
    h.click("connectButton");
    h.click("connectButton");
    // The two quick connects leave one connect readout pending. It reads whole snapshots
    // too, so the count waits until it is done (on a loaded machine that can take longer
    // than a fixed stretch of clock) and the retired pollers have finished their reads.
    ASSERT_TRUE(h.pump_until([&] {
        return h.count_logged("Initial connect readout loaded from radio.") == readouts_before + 1;
    }));
    h.pump_clock(4.0);
    EXPECT_EQ(h.count_logged("Initial connect readout loaded from radio."), readouts_before + 1);
    EXPECT_EQ(h.count_logged("Connected to /dev/ttySIM0 at 38400 baud"), 3);
    EXPECT_EQ(h.vars().connected_var.get(), "Connected: /dev/ttySIM0");
    EXPECT_TRUE(app.is_polling());
    // A poll of a replaced link may fail during the reopen; its loss must not count.
    EXPECT_FALSE(h.logged_prefix("Connection lost"));

    auto count = count_poller_threads(h, 10.0);
    EXPECT_EQ(count.main, 1);
    EXPECT_EQ(count.sm, 1);

    // A loss ends the polling; the reconnect starts it again, on one thread.
    h.radio().set_silent(true);
    ASSERT_TRUE(h.wait_logged("Connection lost — will retry in 5 seconds…"));
    ASSERT_TRUE(h.pump_until([&] { return !app.is_polling(); }));
    h.radio().set_silent(false);
    ASSERT_TRUE(
        h.pump_until([&] { return h.count_logged("Connected to /dev/ttySIM0 at 38400 baud") == 4; },
                     LinkKeeper::RECONNECT_DELAY_MS + 3000));
    // Let the connect readout (which reads whole snapshots too) finish first.
    ASSERT_TRUE(h.pump_until([&] {
        return h.count_logged("Initial connect readout loaded from radio.") == readouts_before + 2;
    }));
    h.pump_clock(4.0);
    count = count_poller_threads(h, 10.0);
    EXPECT_EQ(count.main, 1);
    EXPECT_EQ(count.sm, 1);
    EXPECT_EQ(h.count_logged("Connection lost — will retry in 5 seconds…"), 1);
}

// The operator connects again after a poll failed but before its loss notice was handled:
// the notice belongs to the replaced link and must not close the new one.
TEST(Polling, LateLossNoticeOfAReplacedLinkIsIgnored) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());

    // Without pumping events: the main poller fails and its notice waits in the queue.
    h.radio().set_silent(true);
    QElapsedTimer waited;
    waited.start();
    while (app.is_polling() && waited.elapsed() < 3000) QThread::msleep(2);
    ASSERT_FALSE(app.is_polling());
    h.radio().set_silent(false);
    h.click("connectButton");

    h.pump_clock(8.0);
    EXPECT_FALSE(h.logged_prefix("Connection lost"));
    EXPECT_EQ(h.vars().connected_var.get(), "Connected: /dev/ttySIM0");
    EXPECT_TRUE(app.cat().is_connected());
    EXPECT_TRUE(app.is_polling());
    const auto count = count_poller_threads(h, 8.0);
    EXPECT_EQ(count.main, 1);
    EXPECT_EQ(count.sm, 1);
}

TEST(Polling, SMeterReadingsReachTheWindowBetweenSnapshots) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    // About thirteen S-meter reads per snapshot cycle: far more SM0 than VS commands.
    const int sm_before = h.count_received("SM0;");
    const int vs_before = h.count_received("VS;");
    h.pump_clock(8.0);
    const int sm = h.count_received("SM0;") - sm_before;
    const int vs = h.count_received("VS;") - vs_before;
    EXPECT_GT(vs, 0);
    EXPECT_GT(sm, 3 * vs);
    app._apply_sm_fast(300);
    EXPECT_EQ(app.s_meter_value_raw(), 255);
    app._apply_sm_fast(-3);
    EXPECT_EQ(app.s_meter_value_raw(), 0);
}

// In real time, so the close lands in the middle of a snapshot and of the paced readout.
TEST(Polling, ClosingMidSnapshotAndMidReadoutIsPrompt) {
    AppHarness h(AppOptions().with_time_scale(1.0));
    h.start();
    ASSERT_TRUE(h.wait_logged("Connected to /dev/ttySIM0 at 38400 baud", 3000));
    // The connect readout starts 150 ms after the connect, at a read boundary of the first
    // poll snapshot, and takes over two seconds: its modes are its fourth read.
    ASSERT_TRUE(h.pump_until([&] { return h.count_received("MD0;") >= 1; }, 3000));
    h.pump_for(300);
    ASSERT_FALSE(h.logged("Initial connect readout loaded from radio."));

    const qint64 took = h.close();
    RecordProperty("close_ms", static_cast<int>(took));
    // About one exchange; busy workers must not keep the closing thread off the link.
    EXPECT_LT(took, 500);

    // Every worker has ended: the radio hears nothing more, and late posts are dropped.
    const std::size_t heard = h.received().size();
    h.pump_for(400);
    EXPECT_EQ(h.received().size(), heard);
    EXPECT_FALSE(h.logged("Initial connect readout loaded from radio."));
    EXPECT_TRUE(QFile::exists(h.settings_path()));
}

// The poll rests 0.8 s after each snapshot and reads the S-meter every 0.15 s: shorter
// pauses multiply the traffic on the radio's CAT line. The snapshot pause is measured on
// the clock from the end of a snapshot ("PA0;") to the end of the next one's first
// exchange, which load can only make longer; the S-meter by its count over the span.
TEST(Polling, PollRestsItsWholePauseBetweenReads) {
    AppHarness h;
    h.start();
    ASSERT_TRUE(h.wait_initial_readouts());  // so only the station talks

    struct Seen {
        double snapshot_end = -1.0;
        std::vector<double> snapshot_gaps;
        int s_meter_reads = 0;
        double first_s_meter = -1.0;
        double last_s_meter = -1.0;
    };
    std::mutex mutex;
    Seen seen;
    auto record = std::make_shared<std::function<void(const std::string&)>>(
        [&](const std::string& sent) {
            const double now = h.clock().now();
            std::lock_guard<std::mutex> guard(mutex);
            if (sent == "PA0;") seen.snapshot_end = now;
            if (sent == "TX;" && seen.snapshot_end >= 0) {
                seen.snapshot_gaps.push_back(now - seen.snapshot_end);
                seen.snapshot_end = -1.0;
            }
            if (sent == "SM0;") {
                if (seen.first_s_meter < 0) seen.first_s_meter = now;
                seen.last_s_meter = now;
                ++seen.s_meter_reads;
            }
        });
    std::weak_ptr<std::function<void(const std::string&)>> weak = record;
    h.app().cat().set_cat_log_callback([weak](const std::string& sent, const std::string&) {
        if (auto fn = weak.lock()) (*fn)(sent);
    });
    const auto enough = [&] {
        std::lock_guard<std::mutex> guard(mutex);
        return seen.snapshot_gaps.size() >= 3 && seen.s_meter_reads >= 20;
    };
    const bool got = h.pump_until(enough, 20000);
    h.app().cat().set_cat_log_callback(nullptr);
    record.reset();
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_TRUE(got) << seen.snapshot_gaps.size() << " snapshot pauses, " << seen.s_meter_reads
                     << " S-meter reads seen";
    EXPECT_GE(*std::min_element(seen.snapshot_gaps.begin(), seen.snapshot_gaps.end()), 0.8);
    const double span = seen.last_s_meter - seen.first_s_meter;
    // Reads start 0.15 s apart at least; the span runs from the first read's end to the
    // last one's, so one read of slack covers their different lengths.
    EXPECT_LE(seen.s_meter_reads - 2, span / 0.15);
}

// A stored time-out the spin box cannot show is brought into its range on load, so the
// value on screen is the one that cuts the transmitter, and the correction is logged.
TEST(TxTimeoutSettings, StoredValueOutsideTheSpinBoxRangeIsClampedAndLogged) {
    const struct {
        const char* stored;
        long long used;
        const char* line;  // "" when the value is kept
    } cases[] = {
        {"99999", 3600, "Settings: tx_timeout_seconds 99999 is outside 5\u20133600; using 3600."},
        {"0", 5, "Settings: tx_timeout_seconds 0 is outside 5\u20133600; using 5."},
        {"-30", 5, "Settings: tx_timeout_seconds -30 is outside 5\u20133600; using 5."},
        {"5", 5, ""},
        {"3600", 3600, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AppHarness h(AppOptions().with_ports({}).with_settings(
            std::string(R"({"tx_timeout_seconds": )") + c.stored + "}"));
        h.start_and_settle();
        auto* seconds = h.widget<QSpinBox>("txTimeoutSeconds");
        ASSERT_NE(seconds, nullptr);
        EXPECT_EQ(seconds->value(), c.used);
        EXPECT_EQ(h.vars().tx_timeout_seconds_var.get(), c.used);
        EXPECT_EQ(h.logged_prefix("Settings: tx_timeout_seconds"), *c.line != 0);
        if (*c.line) {
            EXPECT_TRUE(h.logged(c.line));
        }
    }
}

class TxTimeout : public ::testing::Test {
  protected:
    void SetUp() override {
        h.start();
        ASSERT_TRUE(h.wait_initial_readouts());
        // The operator sets a short time-out in the spin box.
        auto* seconds = h.widget<QSpinBox>("txTimeoutSeconds");
        ASSERT_NE(seconds, nullptr);
        seconds->setValue(5);
        ASSERT_EQ(h.vars().tx_timeout_seconds_var.get(), 5);
    }

    int hits() { return h.count_logged("TX timeout hit. Returning radio to RX."); }

    AppHarness h;
};

TEST_F(TxTimeout, NeverCutsWhenDisarmedOrWhenKeyedOtherThanByMox) {
    h.radio().set_mox(true);
    h.pump_clock(12.0);
    EXPECT_EQ(hits(), 0);
    EXPECT_TRUE(h.radio().state().mox);
    // Arm only once a snapshot has shown MOX off, so no earlier reading can count.
    h.radio().set_mox(false);
    ASSERT_TRUE(h.pump_until([&] { return h.vars().rx_tx_var.get() == "RX"; }));

    h.click("txTimeoutEnable");
    ASSERT_TRUE(h.vars().tx_timeout_enabled_var.get());
    h.radio().set_ptt(true);  // the microphone keys the radio: "TX" on, "MX" off
    h.pump_clock(12.0);
    EXPECT_EQ(hits(), 0);
    EXPECT_EQ(h.vars().rx_tx_var.get(), "TX");
    EXPECT_EQ(h.count_received("MX0;"), 0);
}

TEST_F(TxTimeout, FiresAfterTheLimitAndRepeatsUntilMoxReadsOff) {
    h.click("txTimeoutEnable");
    h.radio().add_error_command("MX0");  // the radio does not take the first MOX-off
    const double keyed_at = h.clock().now();
    h.radio().set_mox(true);

    ASSERT_TRUE(h.pump_until([&] { return hits() >= 1; }, 4000));
    EXPECT_GE(h.clock().now() - keyed_at, 5.0);
    const auto row = h.find_row("TX timeout hit.");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->event, "INFO");
    ASSERT_TRUE(h.pump_until([&] { return hits() >= 3; }, 4000));
    EXPECT_GE(h.count_logged("MOX OFF by timeout"), 2);
    EXPECT_GE(h.count_received("MX0;"), 2);
    EXPECT_TRUE(h.radio().state().mox);
    EXPECT_TRUE(h.dialogs().shown().empty());

    // Now the radio takes it: once a snapshot reads MOX off, the time-out is idle again.
    h.radio().clear_error_commands();
    ASSERT_TRUE(h.pump_until([&] { return !h.radio().state().mox; }, 4000));
    const int at_off = hits();
    h.pump_clock(12.0);
    EXPECT_LE(hits() - at_off, 1);  // at most one snapshot read before the MOX-off landed
    EXPECT_EQ(h.vars().rx_tx_var.get(), "RX");
}

}  // namespace
}  // namespace tidewell::testing
