// Snapshot application on a window without a link: each record is applied by hand, so the
// pollers cannot interfere and every step can be checked on its own.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "controls/levels_panel.h"

namespace tidewell::testing {
namespace {

Snapshot snapshot_a() {
    Snapshot s;
    s.active_vfo = "A";
    s.vfo_a = 7'074'000;
    s.mode_a = "USB";
    s.vfo_b = 14'200'000;
    s.mode_b = "CW";
    s.volume_raw = 128;
    s.sql = 20;
    s.rf_gain = 200;
    s.power = 75;
    s.mic_gain = 40;
    s.s_meter = 124;
    return s;
}

Snapshot snapshot_b() {
    Snapshot s = snapshot_a();
    s.active_vfo = "B";
    return s;
}

class SnapshotApply : public ::testing::Test {
  protected:
    void SetUp() override { h.start_and_settle(); }

    TidewellApp& app() { return h.app(); }
    AppVars& v() { return h.vars(); }

    AppHarness h{AppOptions().with_ports({})};
};

// The station reads the active VFO's frequency between snapshots: the readout follows the
// radio's knob at once, but only the frequency and what follows from it change; the mode
// and split shown may be newer than the record's (the window's own refresh).
TEST_F(SnapshotApply, AFastFrequencyReadMovesOnlyTheFrequencyOfTheVfoShown) {
    struct Case {
        const char* name;
        Vfo record_vfo;
        std::int64_t hz;
        bool target_locked;
        const char* selected;
        const char* band;
        const char* target;
    };
    const Case cases[] = {
        {"the knob on the selected VFO", Vfo::A, 7'080'000, false, "7.080000", "40m", "7.080000"},
        {"into another band", Vfo::A, 14'074'000, false, "14.074000", "20m", "14.074000"},
        {"while the operator edits the target", Vfo::A, 7'080'000, true, "7.080000", "40m",
         "7.074000"},
        {"of a VFO the window no longer shows", Vfo::B, 3'600'000, false, "7.074000", "40m",
         "7.074000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app()._apply_snapshot(snapshot_a(), true);
        v().target_locked = c.target_locked;
        RadioRecord record;
        record.active_vfo = c.record_vfo;
        record.hz_a = record.hz_b = c.hz;
        record.mode_a = record.mode_b = "AM";  // older than what the window shows
        record.frequency_read_started_at = 1.0;
        app()._apply_fast_frequency(record);
        EXPECT_EQ(v().selected_freq_var.get(), c.selected);
        EXPECT_EQ(v().selected_band_var.get(), c.band);
        EXPECT_EQ(v().split_rf_freq_var.get(), c.selected);
        EXPECT_EQ(v().target_freq_var.get(), c.target);
        EXPECT_EQ(v().selected_mode_var.get(), "USB");
        EXPECT_EQ(v().unselected_freq_var.get(), "14.200000");
        v().target_locked = false;
    }
}

TEST_F(SnapshotApply, FillsTheLivePanelSplitAndTargetFromTheActiveVfo) {
    Snapshot s = snapshot_a();
    s.split = true;
    app()._apply_snapshot(s);

    EXPECT_EQ(v().active_vfo_var.get(), "A");
    EXPECT_EQ(v().selected_title_var.get(), "Selected VFO (A) — In Use");
    EXPECT_EQ(v().unselected_title_var.get(), "Unselected VFO (B)");
    EXPECT_EQ(v().selected_freq_var.get(), "7.074000");
    EXPECT_EQ(v().selected_mode_var.get(), "USB");
    EXPECT_EQ(v().selected_band_var.get(), "40m");
    EXPECT_EQ(v().unselected_freq_var.get(), "14.200000");
    EXPECT_EQ(v().unselected_mode_var.get(), "CW");
    EXPECT_EQ(v().unselected_band_var.get(), "20m");
    EXPECT_EQ(v().split_status_var.get(), "ON");
    EXPECT_EQ(v().split_rf_freq_var.get(), "7.074000");
    EXPECT_EQ(v().split_tx_freq_var.get(), "14.200000");
    EXPECT_EQ(v().target_freq_var.get(), "7.074000");
    EXPECT_EQ(v().target_band_var.get(), "40m");
    EXPECT_EQ(v().target_mode_var.get(), "USB");
    EXPECT_EQ(v().rx_tx_var.get(), "RX");
    EXPECT_EQ(app().s_meter_value_raw(), 124);

    // With B active the roles swap, and a transmitting radio reads "TX".
    s = snapshot_b();
    s.tx_active = true;
    app()._apply_snapshot(s);
    EXPECT_EQ(v().selected_freq_var.get(), "14.200000");
    EXPECT_EQ(v().selected_mode_var.get(), "CW");
    EXPECT_EQ(v().unselected_band_var.get(), "40m");
    EXPECT_EQ(v().split_status_var.get(), "OFF");
    EXPECT_EQ(v().split_rf_freq_var.get(), "14.200000");
    EXPECT_EQ(v().rx_tx_var.get(), "TX");
}

TEST_F(SnapshotApply, LockedTargetStaysUnlessForcedOrTheVfoSwitches) {
    app()._apply_snapshot(snapshot_a());

    // The operator is typing a frequency: snapshots leave it alone.
    v().target_locked = true;
    v().target_freq_var.set("3.573000");
    Snapshot moved = snapshot_a();
    moved.vfo_a = 7'080'000;
    app()._apply_snapshot(moved);
    EXPECT_EQ(v().target_freq_var.get(), "3.573000");
    EXPECT_EQ(v().selected_freq_var.get(), "7.080000");

    // Forced (initial readout): rewritten, but the lock is the operator's and stays.
    app()._apply_snapshot(moved, true);
    EXPECT_EQ(v().target_freq_var.get(), "7.080000");
    EXPECT_TRUE(v().target_locked);

    // A to B: the fields follow B even though locked, and the lock is dropped.
    v().target_freq_var.set("3.573000");
    app()._apply_snapshot(snapshot_b());
    EXPECT_EQ(v().selected_title_var.get(), "Selected VFO (B) — In Use");
    EXPECT_EQ(v().unselected_title_var.get(), "Unselected VFO (A)");
    EXPECT_EQ(v().active_vfo_var.get(), "B");
    EXPECT_EQ(v().target_freq_var.get(), "14.200000");
    EXPECT_EQ(v().target_band_var.get(), "20m");
    EXPECT_EQ(v().target_mode_var.get(), "CW");
    EXPECT_FALSE(v().target_locked);
}

TEST(SnapshotApplyFirst, FirstSnapshotIsNeverASwitch) {
    AppHarness h(AppOptions().with_ports({}));
    TidewellApp& app = h.start_and_settle();
    h.vars().target_locked = true;
    app._apply_snapshot(snapshot_b());
    EXPECT_EQ(h.vars().selected_title_var.get(), "Selected VFO (B) — In Use");
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.200000");  // the default, untouched
    EXPECT_TRUE(h.vars().target_locked);
}

TEST_F(SnapshotApply, VfoSwitchInProgressSkipsOnlyTheVfoPart) {
    app()._apply_snapshot(snapshot_a());
    v()._vfo_switching = true;

    Snapshot s = snapshot_b();
    s.vfo_b = 21'074'000;
    s.split = true;
    s.tx_active = true;
    s.sql = 55;
    s.s_meter = 200;
    s.nb = true;
    app()._apply_snapshot(s);

    EXPECT_EQ(v().selected_title_var.get(), "Selected VFO (A) — In Use");
    EXPECT_EQ(v().active_vfo_var.get(), "A");
    EXPECT_EQ(v().selected_freq_var.get(), "7.074000");
    EXPECT_EQ(v().unselected_freq_var.get(), "14.200000");
    EXPECT_EQ(v().split_status_var.get(), "OFF");
    EXPECT_EQ(v().target_freq_var.get(), "7.074000");
    // The rest goes on.
    EXPECT_EQ(v().rx_tx_var.get(), "TX");
    EXPECT_EQ(v().sql_var.get(), 55);
    EXPECT_EQ(app().s_meter_value_raw(), 200);
    EXPECT_TRUE(v().nb_on_var.get());

    // Once the switch is over the next snapshot counts as the switch it is.
    v()._vfo_switching = false;
    v().target_locked = true;
    app()._apply_snapshot(s);
    EXPECT_EQ(v().selected_freq_var.get(), "21.074000");
    EXPECT_EQ(v().target_freq_var.get(), "21.074000");
    EXPECT_FALSE(v().target_locked);
}

TEST_F(SnapshotApply, LevelsConvertAndClamp) {
    struct Case {
        std::int64_t volume_raw;
        long long volume_pct;
        std::int64_t rf_gain;
        std::string rf_text;
    };
    const Case cases[] = {
        {255, 100, 300, "255"},
        {128, 50, 128, "128"},
        {0, 0, -4, "0"},
        {2, 1, 255, "255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume_raw);
        Snapshot s = snapshot_a();
        s.volume_raw = c.volume_raw;
        s.rf_gain = c.rf_gain;
        app()._apply_snapshot(s);
        EXPECT_EQ(v().volume_var.get(), c.volume_pct);
        EXPECT_EQ(v().live_volume_var.get(), std::to_string(c.volume_pct) + "%");
        EXPECT_EQ(v().rf_gain_var.get(), std::stoll(c.rf_text));
        EXPECT_EQ(v().live_rf_gain_var.get(), c.rf_text);
    }
    EXPECT_EQ(v().sql_live_var.get(), "20%");
    EXPECT_EQ(v().live_power_var.get(), "75%");
    EXPECT_EQ(v().live_mic_var.get(), "40%");
}

// A slider written from a snapshot schedules nothing to send back to the radio; a slider
// the operator holds is not written, but its read-out follows.
TEST_F(SnapshotApply, SlidersSendNothingBackAndHonourTheirDragLock) {
    LevelsPanel* levels = app().panel<LevelsPanel>();
    ASSERT_NE(levels, nullptr);
    using Level = LevelsPanel::Level;
    struct Slider {
        const char* name;
        Bound<long long>& value;
        AfterId& pending_send;
        void (LevelsPanel::*hold)();  // squelch cannot be held
        Bound<std::string>& readout;
    };
    AppVars& a = v();
    Slider sliders[] = {
        {"volume", a.volume_var, levels->_volume_send_after_id, &LevelsPanel::_lock_volume_input,
         a.live_volume_var},
        {"squelch", a.sql_var, levels->_sql_send_after_id, nullptr, a.sql_live_var},
        {"power", a.power_var, levels->_power_send_after_id, &LevelsPanel::_lock_power_input,
         a.live_power_var},
        {"mic", a.mic_gain_var, levels->_mic_send_after_id, &LevelsPanel::_lock_mic_gain_input,
         a.live_mic_var},
        {"rf", a.rf_gain_var, levels->_rf_gain_send_after_id, &LevelsPanel::_lock_rf_gain_input,
         a.live_rf_gain_var},
    };

    app()._apply_snapshot(snapshot_a());
    for (auto& slider : sliders) {
        SCOPED_TRACE(slider.name);
        EXPECT_EQ(slider.pending_send, 0) << "a snapshot's level would be sent back";
    }
    EXPECT_EQ(v().volume_var.get(), 50);
    EXPECT_EQ(v().rf_gain_var.get(), 200);

    // The operator holds every slider that has a lock, at 3.
    for (auto& slider : sliders) {
        if (!slider.hold) continue;
        (levels->*slider.hold)();
        slider.value.set(3);
    }
    EXPECT_TRUE(levels->held(Level::Volume));
    Snapshot other = snapshot_a();
    other.volume_raw = 255;
    other.sql = 90;
    other.power = 100;
    other.mic_gain = 99;
    other.rf_gain = 10;
    app()._apply_snapshot(other);
    for (auto& slider : sliders) {
        SCOPED_TRACE(slider.name);
        EXPECT_EQ(slider.value.get(), slider.hold ? 3 : 90);
    }
    EXPECT_EQ(v().live_volume_var.get(), "100%");
    EXPECT_EQ(v().live_power_var.get(), "100%");
    EXPECT_EQ(v().live_mic_var.get(), "99%");
    EXPECT_EQ(v().live_rf_gain_var.get(), "10");
}

// The time-out cuts at the limit itself, not one snapshot later: the clock is held so a
// snapshot can land exactly on it.
TEST_F(SnapshotApply, TxTimeoutFiresAtTheLimitNotAfterIt) {
    v().tx_timeout_enabled_var.set(true);
    v().tx_timeout_seconds_var.set(5);
    const auto hits = [&] { return h.count_logged("TX timeout hit. Returning radio to RX."); };
    Snapshot keyed = snapshot_a();
    keyed.mox = true;
    keyed.tx_active = true;

    h.clock().hold();
    app()._apply_snapshot(keyed);  // the first snapshot with MOX on starts the count
    h.clock().step(4.5);
    app()._apply_snapshot(keyed);
    EXPECT_EQ(hits(), 0);
    h.clock().step(0.5);
    app()._apply_snapshot(keyed);
    EXPECT_EQ(hits(), 1);

    // MOX off ends the count; the next keying counts from its own first snapshot.
    Snapshot released = snapshot_a();
    app()._apply_snapshot(released);
    app()._apply_snapshot(keyed);
    h.clock().step(4.5);
    app()._apply_snapshot(keyed);
    EXPECT_EQ(hits(), 1);
}

TEST_F(SnapshotApply, ReceiverFunctionsChangeOnlyWhenTheRadioDiffers) {
    int changes = 0;
    v().nb_on_var.subscribe([&](bool) { ++changes; });
    v().dnr_on_var.subscribe([&](bool) { ++changes; });
    v().contour_on_var.subscribe([&](bool) { ++changes; });
    v().preamp_mode_var.subscribe([&](long long) { ++changes; });

    Snapshot s = snapshot_a();
    s.nb = true;
    s.dnr = true;
    s.contour_apf = true;
    s.preamp = 2;
    app()._apply_snapshot(s);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(v().preamp_mode_var.get(), 2);

    app()._apply_snapshot(s);
    EXPECT_EQ(changes, 4);

    s.dnr = false;
    app()._apply_snapshot(s);
    EXPECT_EQ(changes, 5);
    EXPECT_FALSE(v().dnr_on_var.get());
}

}  // namespace
}  // namespace tidewell::testing
