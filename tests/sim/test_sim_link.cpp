// The real link over the in-process port: the simulated radio's replies parse as the
// command set expects, and each fault reaches the link the way a misbehaving radio would.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "radio/errors.h"
#include "sim/sim_port.h"

namespace tidewell::testing {
namespace {

class SimLink : public ::testing::Test {
  protected:
    SimLink() : cat(sim_port_opener(radio, clock, {"COM9"}), clock) {
        radio->set_jitter(false);
        cat.connect("COM3", 38400);
    }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    YaesuCAT cat;
};

TEST_F(SimLink, ReceiveSnapshotShowsTheRadio) {
    cat.set_vfo_a(7'150'000);
    const Snapshot snap = cat.status_snapshot();
    EXPECT_EQ(snap.radio_id, "0761");
    EXPECT_EQ(snap.active_vfo, "A");
    EXPECT_EQ(snap.vfo_a, 7'150'000);
    EXPECT_EQ(snap.vfo_b, 14'230'000);
    EXPECT_EQ(snap.mode_a, "LSB");
    EXPECT_EQ(snap.mode_b, "USB");
    EXPECT_FALSE(snap.split);
    EXPECT_EQ(snap.volume_raw, 128);
    EXPECT_EQ(snap.sql, 0);
    EXPECT_EQ(snap.rf_gain, 255);
    EXPECT_EQ(snap.power, 50);
    EXPECT_EQ(snap.mic_gain, 50);
    EXPECT_TRUE(snap.busy);
    EXPECT_EQ(snap.s_meter, 150);
    EXPECT_FALSE(snap.mox);
    EXPECT_FALSE(snap.tx_active);
    EXPECT_EQ(snap.tx_power, 0);
    ASSERT_TRUE(snap.tx_debug_raw.has_value());
    EXPECT_TRUE(snap.tx_debug_raw->empty());
    EXPECT_EQ(snap.preamp, 1);
    // Receive polling sends no meter commands.
    for (const auto& command : radio->received()) {
        EXPECT_FALSE(command.starts_with("RM") || command.starts_with("MS")) << command;
    }

    const Snapshot paced = cat.status_snapshot_slow();
    EXPECT_EQ(paced.vfo_a, 7'150'000);
    EXPECT_EQ(paced.s_meter, 150);
}

TEST_F(SimLink, OperatorActionsShowInTheNextSnapshot) {
    cat.set_active_vfo("B");
    cat.set_band("40m");
    cat.set_mode("CW-U", "B");
    cat.set_split_with_offset(-2000);
    cat.set_volume(300);
    cat.set_sql(40);
    cat.set_rf_gain(200);
    cat.set_power(0);
    cat.set_mic_gain(150);
    cat.set_nb(true);
    cat.set_dnr(true);
    cat.set_contour_apf(true);
    cat.set_preamp(2);
    const Snapshot snap = cat.status_snapshot();
    EXPECT_EQ(snap.active_vfo, "B");
    EXPECT_EQ(snap.vfo_b, 7'200'000);
    EXPECT_EQ(snap.vfo_a, 7'198'000);
    EXPECT_EQ(snap.mode_b, "CW-U");
    EXPECT_EQ(snap.mode_a, "LSB");
    EXPECT_TRUE(snap.split);
    EXPECT_EQ(snap.volume_raw, 255);
    EXPECT_EQ(snap.sql, 40);
    EXPECT_EQ(snap.rf_gain, 200);
    EXPECT_EQ(snap.power, 5);
    EXPECT_EQ(snap.mic_gain, 100);
    EXPECT_TRUE(snap.nb);
    EXPECT_TRUE(snap.dnr);
    EXPECT_TRUE(snap.contour_apf);
    EXPECT_EQ(snap.preamp, 2);

    cat.swap_vfos();
    EXPECT_EQ(cat.get_vfo_b(), 7'198'000);
    cat.write_only("EX010307007");
    EXPECT_EQ(cat.query("EX010307"), "EX010307007;");
}

TEST_F(SimLink, TransmitSnapshotReadsTheMeters) {
    cat.set_power(100);
    cat.set_mox(true);
    const Snapshot snap = cat.status_snapshot();
    EXPECT_TRUE(snap.mox);
    EXPECT_TRUE(snap.tx_active);
    EXPECT_EQ(snap.tx_power, 165);
    EXPECT_EQ(snap.tx_swr, 15);
    EXPECT_EQ(snap.tx_comp, 32);
    EXPECT_EQ(snap.tx_alc, 9);
    ASSERT_TRUE(snap.tx_debug_raw.has_value());
    EXPECT_EQ(*snap.tx_debug_raw, (std::vector<std::string>{"RM3=RM3032000;", "RM4=RM4009000;",
                                                            "RM5=RM5165000;", "RM6=RM6015000;"}));
    cat.set_mox(false);
    EXPECT_FALSE(cat.get_mox());
    EXPECT_FALSE(cat.get_tx());
}

TEST_F(SimLink, Rm6ZeroSendsTheLinkToTheBareRead) {
    radio->set_rm6_zero(true);
    cat.set_mox(true);
    const Snapshot snap = cat.status_snapshot();
    EXPECT_EQ(snap.tx_swr, 15);
    EXPECT_EQ(snap.tx_debug_raw->back(), "RM6=RM6000000; | fallback=RM6015000;");
}

TEST_F(SimLink, StrayBytesAreCleanedAway) {
    radio->set_stray(std::string(Faults::DEFAULT_STRAY_BEFORE),
                     std::string(Faults::DEFAULT_STRAY_AFTER));
    EXPECT_EQ(cat.get_id(), "0761");
    EXPECT_EQ(cat.status_snapshot().vfo_b, 14'230'000);
}

TEST_F(SimLink, RefusalsLookLikeNoAnswer) {
    radio->add_error_command("NB0");
    EXPECT_FALSE(cat.status_snapshot().nb);  // the snapshot still completes
    radio->set_error_all(true);
    try {
        cat.get_vfo_a();
        FAIL() << "read through a refusing radio";
    } catch (const UnexpectedReplyError& e) {
        EXPECT_STREQ(e.what(), "Unexpected reply for FA: ''");
    }
}

TEST_F(SimLink, SplitDoubledAndLateRepliesAreReadWholeWhileSilenceStaysSilent) {
    radio->set_silent(true);
    EXPECT_EQ(cat.get_id(), "");
    EXPECT_THROW(cat.get_vfo_a(), UnexpectedReplyError);
    radio->set_silent(false);

    // The rest of a split reply comes with the next read, which the link waits for.
    radio->set_split_ms(150);
    EXPECT_EQ(cat.get_id(), "0761");
    EXPECT_EQ(cat.get_vfo_a(), 7'200'000);
    radio->set_split_ms(0);

    radio->set_doubled(true);
    EXPECT_EQ(cat.get_vfo_a(), 7'200'000);
    radio->set_doubled(false);

    // Within the read time-out a late reply is the exchange's own; later still, the next
    // try of the read meets it.
    for (const int late_ms : {300, 600}) {
        radio->set_late_ms(late_ms);
        EXPECT_EQ(cat.get_vfo_b(), 14'230'000) << late_ms;
        clock->advance(2.0);
    }
    radio->set_late_ms(2000);
    EXPECT_THROW(cat.get_vfo_b(), UnexpectedReplyError);
}

TEST_F(SimLink, RefusedWriteIsRecoveredOnce) {
    radio->clear_received();
    radio->refuse_writes(1);
    EXPECT_EQ(cat.get_id(), "0761");
    EXPECT_EQ(radio->received(), (std::vector<std::string>{"ID;"}));

    radio->refuse_writes(2);
    EXPECT_THROW(cat.get_id(), PermissionDeniedError);
}

TEST_F(SimLink, PowerOffSilencesThePolls) {
    cat.power_off();
    EXPECT_EQ(cat.get_id(), "");
    EXPECT_THROW(cat.status_snapshot(), UnexpectedReplyError);
    EXPECT_TRUE(cat.is_connected());
}

TEST_F(SimLink, HangUpFailsExchangesAndReconnectWaitsForTheCable) {
    radio->hang_up();
    EXPECT_TRUE(cat.is_connected());  // the port still claims to be open
    EXPECT_THROW(cat.get_id(), SerialError);
    EXPECT_THROW(cat.connect("COM3", 38400), SerialError);
    EXPECT_FALSE(cat.is_connected());

    radio->come_back();
    EXPECT_THROW(cat.connect("COM9", 38400), SerialError);  // a name that never exists
    cat.connect("COM3", 38400);
    EXPECT_EQ(cat.get_id(), "0761");
}

TEST_F(SimLink, PollersAndFaultSwitchesMayRunAtOnce) {
    // The pollers, the UI thread and a test flipping faults all meet in the radio.
    std::atomic<bool> running{true};
    std::atomic<int> snapshots{0};
    std::atomic<int> meter_reads{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (running) {
            try {
                cat.status_snapshot();
            } catch (const Error&) {
            }
            ++snapshots;
        }
    });
    threads.emplace_back([&] {
        while (running) {
            try {
                cat.get_s_meter();
                cat.set_vfo_a(7'150'000);
            } catch (const Error&) {
            }
            ++meter_reads;
        }
    });
    threads.emplace_back([&] {
        // Threads may start late (Wine starts them slowly), so the flipping goes on
        // until both pollers have met it a few times, not just for a fixed count.
        for (int i = 0; i < 200 || snapshots < 10 || meter_reads < 10; ++i) {
            radio->set_stray(i % 2 ? "\xFF" : "", "");
            radio->set_error_all(i % 3 == 0);
            radio->set_doubled(i % 5 == 0);
            radio->set_jitter(i % 2 == 0);
            radio->set_mox(i % 7 == 0);
            radio->refuse_writes(i % 11 == 0 ? 1 : 0);
            std::this_thread::yield();
        }
        running = false;
    });
    for (auto& thread : threads) thread.join();
    EXPECT_GE(snapshots.load(), 10);
    EXPECT_GE(meter_reads.load(), 10);

    // Whatever was refused or spoilt on the way, the radio is in working order after.
    radio->clear_faults();
    radio->set_mox(false);
    cat.set_vfo_a(14'200'000);
    const Snapshot snap = cat.status_snapshot();
    EXPECT_EQ(snap.vfo_a, 14'200'000);
    EXPECT_FALSE(snap.tx_active);
}

}  // namespace
}  // namespace tidewell::testing
