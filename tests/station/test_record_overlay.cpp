// The state record: a write shows at once and is laid over the radio's readings until one
// that began after the write was done has come in, whatever that reading says.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "station/record_board.h"
#include "station_fixture.h"

namespace tidewell::testing {
namespace {

Snapshot reading(double started_at, std::int64_t hz_a, std::string mode_a) {
    Snapshot snap;
    snap.read_started_at = started_at;
    snap.vfo_a = hz_a;
    snap.vfo_b = 14'074'000;
    snap.mode_a = std::move(mode_a);
    return snap;
}

constexpr double WRITE_DONE_AT = 100.0;
constexpr std::int64_t OLD_HZ = 7'000'000;
constexpr std::int64_t WRITTEN_HZ = 7'100'000;

// One write of VFO A's frequency and mode at WRITE_DONE_AT, then one reading.
TEST(RecordOverlay, WriteStaysUntilAReadingBegunAfterItComesIn) {
    struct Case {
        const char* name;
        bool snapshot;  // else a fast read of VFO A's frequency
        double started_at;
        std::int64_t radio_hz;  // what the reading found
        std::int64_t shown_hz;
        std::string shown_mode;
    };
    const Case cases[] = {
        {"snapshot begun before the write", true, 99.0, OLD_HZ, WRITTEN_HZ, "CW-U"},
        {"snapshot begun after confirms", true, 101.0, WRITTEN_HZ, WRITTEN_HZ, "LSB"},
        {"snapshot begun after contradicts", true, 101.0, 7'050'000, 7'050'000, "LSB"},
        {"frequency read begun before", false, 99.0, OLD_HZ, WRITTEN_HZ, "CW-U"},
        // A frequency read settles the frequency only: the mode stays laid over.
        {"frequency read begun after", false, 101.0, 7'050'000, 7'050'000, "CW-U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBoard board;
        board.link_up();
        board.take_snapshot(reading(90.0, OLD_HZ, "LSB"));

        RecordPatch patch;
        patch.hz_a = WRITTEN_HZ;
        patch.mode_a = "CW-U";
        const std::uint64_t before = board.current().sequence;
        const std::uint64_t written = board.take_write(patch, WRITE_DONE_AT);
        EXPECT_GT(written, before);
        EXPECT_EQ(board.current().sequence, written);
        EXPECT_EQ(board.current().hz_a, WRITTEN_HZ);

        if (c.snapshot) {
            board.take_snapshot(reading(c.started_at, c.radio_hz, "LSB"));
        } else {
            board.take_frequency(Vfo::A, c.radio_hz, c.started_at);
        }
        EXPECT_GT(board.current().sequence, written);
        EXPECT_EQ(board.current().hz_a, c.shown_hz);
        EXPECT_EQ(board.current().mode_a, c.shown_mode);

        // Whatever stayed laid over goes with the first snapshot begun after the write.
        board.take_snapshot(reading(102.0, 7'200'000, "USB"));
        EXPECT_EQ(board.current().hz_a, 7'200'000);
        EXPECT_EQ(board.current().mode_a, "USB");
    }
}

// A client's write lands at a snapshot's read boundary after it read the VFOs, and a fast
// read at a later boundary finds the new frequency: the snapshot, published last, must not
// put back the frequency it read before the write.
TEST(RecordOverlay, ASnapshotDoesNotUndoAFastReadMadeAfterItReadTheVfos) {
    RecordBoard board;
    board.link_up();
    board.take_snapshot(reading(90.0, OLD_HZ, "LSB"));
    // The snapshot begins at 99 and publishes its VFOs as soon as it has read them.
    board.take_frequency(Vfo::A, OLD_HZ, 99.0);
    RecordPatch patch;
    patch.hz_a = WRITTEN_HZ;
    board.take_write(patch, WRITE_DONE_AT);
    board.take_frequency(Vfo::A, WRITTEN_HZ, 101.0);
    board.take_snapshot(reading(99.0, OLD_HZ, "LSB"));
    EXPECT_EQ(board.current().hz_a, WRITTEN_HZ);
    EXPECT_DOUBLE_EQ(board.current().frequency_read_started_at, 101.0);

    // A fast read made before the snapshot read the VFOs is older than its reading.
    board.take_frequency(Vfo::A, 7'150'000, 103.0);
    board.take_frequency(Vfo::A, 7'200'000, 102.0);  // the next snapshot's own VFOs
    board.take_snapshot(reading(102.0, 7'200'000, "LSB"));
    EXPECT_EQ(board.current().hz_a, 7'200'000);
}

TEST(RecordOverlay, NewLinkForgetsTheOldLinksReadingAndWrites) {
    RecordBoard board;
    board.link_up();
    board.take_snapshot(reading(90.0, OLD_HZ, "LSB"));
    RecordPatch patch;
    patch.split = true;
    board.take_write(patch, WRITE_DONE_AT);

    board.link_up();
    const RadioRecord record = board.current();
    EXPECT_EQ(record.link, LinkState::Up);
    EXPECT_FALSE(record.has_reading);
    EXPECT_FALSE(record.split);
    EXPECT_EQ(record.hz_a, 0);
}

// Through the station: a write that went out shows at once under the sequence its outcome
// names; one that failed lays nothing.
TEST_F(StationTest, AcceptedWriteShowsAtOnceAndAFailedOneNot) {
    const auto set_a = [](std::int64_t hz, bool fail) {
        RecordPatch patch;
        patch.hz_a = hz;
        return std::pair{[hz, fail](YaesuCAT& link) {
                             link.set_vfo_a(hz);
                             if (fail) throw Error("refused");
                         },
                         patch};
    };
    std::vector<std::uint64_t> published;  // station thread only, read after a completion
    station->subscribe([&](const RadioRecord& record) { published.push_back(record.sequence); });

    auto [work, patch] = set_a(7'123'000, false);
    const WorkOutcome accepted = run(WorkClass::Operator, work, patch);
    ASSERT_TRUE(accepted.ok());
    EXPECT_GT(accepted.sequence, 0u);
    EXPECT_EQ(published, std::vector<std::uint64_t>{accepted.sequence});
    EXPECT_EQ(station->record().hz_a, 7'123'000);
    std::promise<std::optional<std::int64_t>> radio_hz;
    station->submit_read<std::int64_t>(
        WorkClass::Client, [](YaesuCAT& link) { return link.get_vfo_a(); },
        [&](std::optional<std::int64_t> hz, const WorkOutcome&) { radio_hz.set_value(hz); });
    EXPECT_EQ(radio_hz.get_future().get(), 7'123'000);

    auto [failing, failing_patch] = set_a(7'200'000, true);
    const WorkOutcome failed = run(WorkClass::Client, failing, failing_patch);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.sequence, 0u);
    EXPECT_EQ(station->record().hz_a, 7'123'000);
    EXPECT_EQ(published.size(), 1u);
}

// Code that still takes snapshots reads the record as one: every field of the snapshot
// the record was made from comes back, and the readings of each kind are counted.
TEST(RecordOverlay, ARecordReadsBackAsTheSnapshotItCameFrom) {
    Snapshot snap;
    snap.radio_id = "0761";
    snap.active_vfo = "B";
    snap.vfo_a = 7'074'000;
    snap.vfo_b = 14'074'000;
    snap.mode_a = "LSB";
    snap.mode_b = "DATA-U";
    snap.split = true;
    snap.volume_raw = 120;
    snap.sql = 7;
    snap.rf_gain = 200;
    snap.power = 50;
    snap.mic_gain = 33;
    snap.refused.mic_gain = true;
    snap.fine_tune = true;
    snap.busy = true;
    snap.s_meter = 99;
    snap.mox = true;
    snap.tx_active = true;
    snap.tx_comp = 1;
    snap.tx_alc = 2;
    snap.tx_power = 3;
    snap.tx_swr = 4;
    snap.tx_debug_raw = std::vector<std::string>{"RM3=RM3001000;"};
    snap.tx_state_raw = {"TX1;", "MX1;"};
    snap.nb = true;
    snap.dnr = true;
    snap.contour_apf = true;
    snap.preamp = 2;
    snap.keyer_wpm = 25;
    snap.read_started_at = 42.5;

    RecordBoard board;
    board.link_up();
    board.take_snapshot(snap);
    board.take_s_meter(120);
    board.take_frequency(Vfo::B, 14'075'000, 43.0);
    const RadioRecord record = board.current();
    EXPECT_EQ(record.snapshots, 1u);
    EXPECT_EQ(record.s_meter_reads, 1u);
    EXPECT_EQ(record.frequency_reads, 1u);

    Snapshot expected = snap;
    expected.s_meter = 120;
    expected.vfo_b = 14'075'000;
    const Snapshot back = snapshot_of(record);
    const auto fields = [](const Snapshot& s) {
        return std::make_tuple(s.radio_id, s.active_vfo, s.vfo_a, s.vfo_b, s.mode_a, s.mode_b,
                               s.split, s.volume_raw, s.sql, s.rf_gain, s.power, s.mic_gain,
                               s.refused, s.fine_tune, s.busy, s.s_meter, s.mox, s.tx_active,
                               s.tx_comp, s.tx_alc, s.tx_power, s.tx_swr, s.tx_debug_raw,
                               s.tx_state_raw.TX, s.tx_state_raw.MX, s.nb, s.dnr, s.contour_apf,
                               s.preamp, s.keyer_wpm, s.read_started_at);
    };
    EXPECT_TRUE(fields(back) == fields(expected));

    // A new link starts from nothing, but the counters run on.
    board.link_up();
    EXPECT_FALSE(board.current().has_reading);
    EXPECT_EQ(board.current().snapshots, 1u);
}

}  // namespace
}  // namespace tidewell::testing
