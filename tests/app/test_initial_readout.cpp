// The initial readout: its retries and pauses on a virtual clock, and its lines and forced
// target fields in the window.
#include <gtest/gtest.h>

#include "app/initial_readout.h"
#include "app_fixture.h"
#include "radio/errors.h"

namespace tidewell::testing {
namespace {

class Retries : public ::testing::Test {
  protected:
    void SetUp() override {
        link.connect("SIM", 38400);
        clock->clear_sleeps();  // the settle pause of the connect is not ours
        radio->clear_received();
    }

    int pauses() {
        const auto sleeps = clock->sleeps();
        return static_cast<int>(
            std::count(sleeps.begin(), sleeps.end(), InitialReadout::RETRY_PAUSE_S));
    }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    YaesuCAT link{sim_port_opener(radio, clock), clock};
    std::atomic<bool> keep_going{true};
};

TEST_F(Retries, SecondPacedAttemptSucceedsAfterOnePause) {
    // Every try of a read waits its delay and the read time-out, and a later try still
    // takes the answer an earlier one missed: at the 0.12 s pace the three tries of a read
    // see answers up to about 1.3 s late, at 0.18 s up to about 1.5 s. Replies 1.4 s late
    // fall between.
    radio->set_late_ms(1400);
    const Snapshot snap = query_snapshot_with_retries(link, *clock, keep_going);
    EXPECT_EQ(snap.vfo_a, 7'200'000);
    EXPECT_EQ(snap.mode_b, "USB");
    EXPECT_EQ(pauses(), 1);
    const auto sleeps = clock->sleeps();
    ASSERT_GE(sleeps.size(), 3u);
    EXPECT_EQ(sleeps[0], 0.12);  // the first paced read, which came back empty
    const auto pause = std::find(sleeps.begin(), sleeps.end(), InitialReadout::RETRY_PAUSE_S);
    ASSERT_NE(pause, sleeps.end());
    ASSERT_NE(pause + 1, sleeps.end());
    EXPECT_EQ(*(pause + 1), 0.18);
}

TEST_F(Retries, AllFourFailWithTheLastErrorAfterFourPauses) {
    radio->set_silent(true);
    std::string last_error;
    try {
        query_snapshot_with_retries(link, *clock, keep_going);
        FAIL() << "a silent radio gave a snapshot";
    } catch (const Error& e) {
        last_error = e.what();
    }
    EXPECT_EQ(pauses(), 4);
    // Two paced and two fast attempts, each ending at its first failed read ("VS", tried
    // three times); the fast ones read the transmit state first.
    const auto heard = radio->received();
    const auto tries = YaesuCAT::READ_TRIES;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "VS;"), 4 * tries);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TX;"), 2 * tries);
    try {
        link.status_snapshot();
    } catch (const Error& e) {
        EXPECT_EQ(last_error, e.what());
    }
}

TEST_F(Retries, StopsAfterTheCurrentAttemptOnceToldTo) {
    radio->set_silent(true);
    keep_going = false;
    EXPECT_THROW(query_snapshot_with_retries(link, *clock, keep_going), Error);
    const auto heard = radio->received();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "VS;"), YaesuCAT::READ_TRIES);
    EXPECT_EQ(pauses(), 0);
}

TEST(InitialReadout, AppliesWithTheTargetForcedAndSaysSo) {
    AppHarness h;
    TidewellApp& app = h.start();
    // The operator is already typing in the target field when the radio comes up.
    h.vars().target_locked = true;
    h.vars().target_freq_var.set("3.573000");
    ASSERT_TRUE(h.wait_initial_readouts());
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.200000");
    EXPECT_EQ(h.vars().target_mode_var.get(), "LSB");
    EXPECT_TRUE(h.vars().target_locked);

    // A readout asked for while one runs starts nothing and says nothing.
    h.pump_for(1200);  // past the start-up readout
    const int loaded = h.count_logged("Initial startup readout loaded from radio.");
    const std::size_t before = h.log_messages().size();
    app.initial_readout()._refresh_initial_readout("startup");
    app.initial_readout()._refresh_initial_readout("startup");
    EXPECT_EQ(h.log_messages().size(), before);
    ASSERT_TRUE(h.pump_until(
        [&] { return h.count_logged("Initial startup readout loaded from radio.") > loaded; }));
    h.pump_clock(6.0);
    EXPECT_EQ(h.count_logged("Initial startup readout loaded from radio."), loaded + 1);
}

TEST(InitialReadout, RadioThatStopsAnsweringGetsTheErrorAndTheTip) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    const int loaded = h.count_logged("Initial connect readout loaded from radio.");

    // The radio falls silent; the link is still up when the readout starts.
    h.radio().set_silent(true);
    app.initial_readout()._refresh_initial_readout("connect");
    ASSERT_TRUE(h.wait_logged_prefix("Initial connect snapshot failed: "));
    const auto messages = h.log_messages();
    auto failed = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("Initial connect snapshot failed: ", 0) == 0;
    });
    ASSERT_NE(failed + 1, messages.end());
    EXPECT_GT(failed->size(), std::string("Initial connect snapshot failed: ").size());
    EXPECT_EQ(*(failed + 1),
              "TIP: If the radio is connected but not responding, check that the physical MODE "
              "button is NOT set to RTTY or DATA — those modes can block CAT communication on "
              "the Enhanced COM port.");
    EXPECT_EQ(h.count_logged("Initial connect readout loaded from radio."), loaded);
    EXPECT_TRUE(h.dialogs().shown().empty());
}

}  // namespace
}  // namespace tidewell::testing
