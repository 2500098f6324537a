// The station: a client's write shows at once and keeps showing until a snapshot read
// after the write reached the radio; a refused write vanishes at once; after a loss or a
// reconnect nothing is known until a fresh snapshot, the keyer speed included.
#include <gtest/gtest.h>

#include "cat/clock.h"
#include "share/station_state.h"

namespace tidewell::testing {
namespace {

Snapshot snapshot_at(double started, std::int64_t vfo_a = 7'074'000) {
    Snapshot snap;
    snap.read_started_at = started;
    snap.active_vfo = "A";
    snap.vfo_a = vfo_a;
    snap.vfo_b = 14'074'000;
    snap.mode_a = "DATA-U";
    snap.mode_b = "USB";
    snap.power = 50;
    snap.s_meter = 60;
    return snap;
}

class StationStateTest : public ::testing::Test {
  protected:
    VirtualClock clock;
    StationState station{clock};
};

TEST_F(StationStateTest, NothingIsKnownUntilASnapshotOnTheCurrentLink) {
    EXPECT_FALSE(station.view());
    station.update_snapshot(snapshot_at(clock.now()));
    ASSERT_TRUE(station.view());
    EXPECT_EQ(station.view()->hz_a, 7'074'000);
    EXPECT_EQ(station.view()->mode_a, "DATA-U");

    station.link_lost();
    EXPECT_FALSE(station.view()) << "no stale data while the radio is away";
    station.update_snapshot(snapshot_at(clock.now()));
    station.link_up();
    EXPECT_FALSE(station.view()) << "a reconnected link waits for its own first snapshot";
}

TEST_F(StationStateTest, SMeterReadingsReplaceTheSnapshotsOwnClamped) {
    station.update_s_meter(200);  // before any snapshot: nothing to update
    EXPECT_FALSE(station.view());
    station.update_snapshot(snapshot_at(clock.now()));
    station.update_s_meter(300);
    EXPECT_EQ(station.view()->s_meter, 255);
    station.update_s_meter(-4);
    EXPECT_EQ(station.view()->s_meter, 0);
}

// Only the poller reads the keyer speed, every few seconds; the other snapshots (the
// readout after a connect, a refresh) carry none and must not wipe it.
TEST_F(StationStateTest, TheKeyerSpeedLastsThroughSnapshotsWithoutItUntilTheLinkChanges) {
    Snapshot with = snapshot_at(clock.now());
    with.keyer_wpm = 22;
    station.update_snapshot(with);
    station.update_snapshot(snapshot_at(clock.now()));
    EXPECT_EQ(station.view()->keyer_wpm, 22);
    with.keyer_wpm = 35;
    station.update_snapshot(with);
    EXPECT_EQ(station.view()->keyer_wpm, 35);

    station.link_up();
    station.update_snapshot(snapshot_at(clock.now()));
    EXPECT_EQ(station.view()->keyer_wpm, std::nullopt) << "a new link has not read it yet";
}

TEST_F(StationStateTest, AWriteShowsUntilASnapshotReadAfterItReachedTheRadio) {
    station.update_snapshot(snapshot_at(clock.now()));
    const auto ticket = station.expect(RadioWrite::frequency('A', 14'074'000));
    EXPECT_EQ(station.view()->hz_a, 14'074'000) << "the client's own value at once";

    // A snapshot already under way when the write went out still shows the old value.
    const double before = clock.now();
    clock.advance(0.5);
    station.settled(ticket, true);
    station.update_snapshot(snapshot_at(before, 7'074'000));
    EXPECT_EQ(station.view()->hz_a, 14'074'000);

    // One that began after the write reached the radio is the truth, whatever it says
    // (here: the radio turned the knob since).
    clock.advance(0.5);
    station.update_snapshot(snapshot_at(clock.now(), 14'075'500));
    EXPECT_EQ(station.view()->hz_a, 14'075'500);
}

TEST_F(StationStateTest, FailedWritesVanishAndForgottenOnesExpire) {
    station.update_snapshot(snapshot_at(clock.now()));
    const auto failed = station.expect(RadioWrite::set_mode('B', "CW-U"));
    EXPECT_EQ(station.view()->mode_b, "CW-U");
    station.settled(failed, false);
    EXPECT_EQ(station.view()->mode_b, "USB");

    station.expect(RadioWrite::split(true));  // never settled
    EXPECT_TRUE(station.view()->split);
    clock.advance(StationState::kPendingLimitS);
    EXPECT_FALSE(station.view()->split);
}

TEST_F(StationStateTest, EachKindOfWriteLaysOverItsOwnField) {
    station.update_snapshot(snapshot_at(clock.now()));
    station.expect(RadioWrite::frequency('B', 21'074'000));
    station.expect(RadioWrite::active_vfo('B'));
    station.expect(RadioWrite::set_power(20));
    station.expect(RadioWrite::ptt(true));
    const RadioView v = *station.view();
    EXPECT_EQ(v.hz_b, 21'074'000);
    EXPECT_EQ(v.hz_a, 7'074'000);
    EXPECT_EQ(v.active, 'B');
    EXPECT_EQ(v.power, 20);
    EXPECT_TRUE(v.mox);
    EXPECT_TRUE(v.transmitting);
}

}  // namespace
}  // namespace tidewell::testing
