// What a sharing client reads is the station's record in the protocols' terms: nothing
// while the radio is away or not yet read on this link, the keyer speed kept between the
// snapshots that read it, and each kind of client write laid over its own field.
#include <gtest/gtest.h>

#include "share/radio_view.h"
#include "station/record_board.h"

namespace tidewell::testing {
namespace {

Snapshot snapshot_at(double started) {
    Snapshot snap;
    snap.read_started_at = started;
    snap.active_vfo = "A";
    snap.vfo_a = 7'074'000;
    snap.vfo_b = 14'074'000;
    snap.mode_a = "DATA-U";
    snap.mode_b = "USB";
    snap.power = 50;
    snap.s_meter = 60;
    return snap;
}

TEST(ClientView, NothingIsKnownUntilASnapshotOnTheCurrentLink) {
    RecordBoard board;
    EXPECT_FALSE(client_view_of(board.current()));
    board.link_up();
    EXPECT_FALSE(client_view_of(board.current())) << "a new link waits for its first snapshot";
    board.take_snapshot(snapshot_at(1.0));
    ASSERT_TRUE(client_view_of(board.current()));
    EXPECT_EQ(client_view_of(board.current())->mode_a, "DATA-U");

    board.link_lost("Radio disconnected");
    EXPECT_FALSE(client_view_of(board.current())) << "no stale data while the radio is away";
    board.link_up();
    board.take_s_meter(100);
    EXPECT_FALSE(client_view_of(board.current()));
}

TEST(ClientView, TransmittingIsAnyKeyingAndTheVfosAreLetters) {
    RecordBoard board;
    board.link_up();
    Snapshot snap = snapshot_at(1.0);
    snap.active_vfo = "B";
    snap.tx_active = true;  // keyed at the radio, not by CAT
    board.take_snapshot(snap);
    const RadioView view = *client_view_of(board.current());
    EXPECT_EQ(view.active, 'B');
    EXPECT_EQ(view.hz(view.active), 14'074'000);
    EXPECT_TRUE(view.transmitting);
    EXPECT_FALSE(view.mox);
}

// Only the poll reads the keyer speed, every few seconds; the other snapshots (an action's
// refresh, the readout after a connect) carry none and must not wipe it.
TEST(ClientView, TheKeyerSpeedLastsThroughSnapshotsWithoutItUntilTheLinkChanges) {
    RecordBoard board;
    board.link_up();
    Snapshot with = snapshot_at(1.0);
    with.keyer_wpm = 22;
    board.take_snapshot(with);
    board.take_snapshot(snapshot_at(2.0));
    EXPECT_EQ(client_view_of(board.current())->keyer_wpm, 22);

    board.link_up();
    board.take_snapshot(snapshot_at(3.0));
    EXPECT_EQ(client_view_of(board.current())->keyer_wpm, std::nullopt)
        << "not read on this link yet";
}

TEST(ClientView, EachKindOfWriteLaysOverItsOwnField) {
    RecordBoard board;
    board.link_up();
    board.take_snapshot(snapshot_at(1.0));
    for (const RadioWrite& write :
         {RadioWrite::frequency('B', 21'074'000), RadioWrite::set_mode('A', "CW-U"),
          RadioWrite::active_vfo('B'), RadioWrite::split(true), RadioWrite::set_power(20),
          RadioWrite::ptt(true)}) {
        board.take_write(record_patch_for(write), 2.0);
    }
    const RadioView v = *client_view_of(board.current());
    EXPECT_EQ(v.hz_b, 21'074'000);
    EXPECT_EQ(v.hz_a, 7'074'000);
    EXPECT_EQ(v.mode_a, "CW-U");
    EXPECT_EQ(v.mode_b, "USB");
    EXPECT_EQ(v.active, 'B');
    EXPECT_TRUE(v.split);
    EXPECT_EQ(v.power, 20);
    EXPECT_TRUE(v.mox);
    EXPECT_TRUE(v.transmitting);
}

}  // namespace
}  // namespace tidewell::testing
