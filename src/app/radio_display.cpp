#include "app/radio_display.h"

#include <cmath>
#include <utility>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Raises a slider's echo guard for the duration of one set, so its change handler knows
// the value came from the radio and must not be sent back.
template <typename T>
void set_guarded(Bound<T>& value, T new_value, bool& guard) {
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{guard};
    guard = true;
    value.set(std::move(new_value));
}

}  // namespace

void RadioDisplay::show_snapshot(const Snapshot& snap, bool force_target) {
    AppVars& v = _vars;

    // 1. The VFO displays.
    _show_vfos(snap, force_target);

    // 2. Receive or transmit.
    v.rx_tx_var.set(snap.tx_active ? "TX" : "RX");

    // 3-7. Levels: a held slider stays where the operator holds it, its read-out follows
    // the radio. Squelch has no drag lock. A level the radio refused in its present mode
    // is left as it was shown (its panel greys it): the snapshot holds no new reading.
    const RefusedLevels& refused = snap.refused;
    if (!refused.volume) {
        const auto pct = static_cast<long long>(std::nearbyint(snap.volume_raw * 100.0 / 255.0));
        if (!v.volume_locked) set_guarded(v.volume_var, pct, v._volume_slider_updating);
        v.live_volume_var.set(std::to_string(pct) + "%");
    }
    if (!refused.sql) {
        set_guarded(v.sql_var, static_cast<long long>(snap.sql), v._sql_slider_updating);
        v.sql_live_var.set(std::to_string(snap.sql) + "%");
    }
    if (!refused.power) {
        if (!v.power_locked) {
            set_guarded(v.power_var, static_cast<long long>(snap.power), v._power_slider_updating);
        }
        v.live_power_var.set(std::to_string(snap.power) + "%");
    }
    if (!refused.mic_gain) {
        if (!v.mic_gain_locked) {
            set_guarded(v.mic_gain_var, static_cast<long long>(snap.mic_gain), v._mic_slider_updating);
        }
        v.live_mic_var.set(std::to_string(snap.mic_gain) + "%");
    }
    if (!refused.rf_gain) {
        const auto rf_gain = static_cast<long long>(clamp<std::int64_t>(snap.rf_gain, 0, 255));
        if (!v.rf_gain_locked) set_guarded(v.rf_gain_var, rf_gain, v._rf_gain_slider_updating);
        v.live_rf_gain_var.set(std::to_string(rf_gain));
    }

    // 8. S-meter.
    _s_meter_raw = snap.s_meter;
    _feeds.s_meter.publish(snap.s_meter);

    // 9. Receiver functions: their buttons follow the flags, restyled only on a change.
    v.nb_on_var.set(snap.nb);
    v.dnr_on_var.set(snap.dnr);
    v.contour_on_var.set(snap.contour_apf);

    // 10. Preamp, its buttons likewise.
    v.preamp_mode_var.set(snap.preamp);
}

void RadioDisplay::_show_vfos(const Snapshot& snap, bool force_target) {
    AppVars& v = _vars;
    // Left alone while a VFO switch is under way.
    if (v._vfo_switching) return;
    const bool a_active = snap.active_vfo != "B";
    const std::string active = a_active ? "A" : "B";
    const std::string other = a_active ? "B" : "A";
    const std::int64_t sel_hz = a_active ? snap.vfo_a : snap.vfo_b;
    const std::int64_t unsel_hz = a_active ? snap.vfo_b : snap.vfo_a;
    const std::string& sel_mode = a_active ? snap.mode_a : snap.mode_b;
    const std::string& unsel_mode = a_active ? snap.mode_b : snap.mode_a;

    const bool switched = _last_active_vfo.has_value() && *_last_active_vfo != active;
    _last_active_vfo = active;

    v.active_vfo_var.set(active);
    v.selected_title_var.set("Selected VFO (" + active + ") — In Use");
    v.unselected_title_var.set("Unselected VFO (" + other + ")");

    const std::string sel_freq = hz_to_mhz_string(sel_hz);
    const std::string sel_band(infer_band(sel_hz));
    v.selected_freq_var.set(sel_freq);
    v.selected_mode_var.set(sel_mode);
    v.selected_band_var.set(sel_band);
    v.unselected_freq_var.set(hz_to_mhz_string(unsel_hz));
    v.unselected_mode_var.set(unsel_mode);
    v.unselected_band_var.set(std::string(infer_band(unsel_hz)));

    v.split_status_var.set(snap.split ? "ON" : "OFF");
    v.split_rf_freq_var.set(sel_freq);
    v.split_tx_freq_var.set(hz_to_mhz_string(unsel_hz));

    if (!v.target_locked || force_target || switched) {
        v.target_freq_var.set(sel_freq);
        v.target_band_var.set(sel_band);
        v.target_mode_var.set(sel_mode);
        // The fields the operator was editing belonged to the other VFO.
        if (switched) v.target_locked = false;
    }

    _feeds.selected_vfo.publish(sel_band, sel_mode);
    _feeds.mode_band.publish(sel_band);
}

void RadioDisplay::show_fast_frequency(const RadioRecord& record, double last_write_at) {
    AppVars& v = _vars;
    if (v._vfo_switching) return;
    // A read that began before a write of anyone's went out may show the frequency from
    // before it; the next read tells.
    if (record.frequency_read_started_at < last_write_at) return;
    // The window already knows of a VFO switch the record has not seen: the station's next
    // snapshot tells which VFO it read.
    if (_last_active_vfo != (record.active_vfo == Vfo::B ? "B" : "A")) return;
    const std::string freq = hz_to_mhz_string(record.hz(record.active_vfo));
    if (freq == v.selected_freq_var.get()) return;
    // Only what follows from the frequency: the mode and split shown may be newer than
    // the record's (the window's own refresh after an action), and a snapshot brings them.
    const std::string band(infer_band(record.hz(record.active_vfo)));
    v.selected_freq_var.set(freq);
    v.selected_band_var.set(band);
    v.split_rf_freq_var.set(freq);
    if (!v.target_locked) {
        v.target_freq_var.set(freq);
        v.target_band_var.set(band);
    }
    _feeds.selected_vfo.publish(band, v.selected_mode_var.get());
    _feeds.mode_band.publish(band);
}

void RadioDisplay::show_s_meter(int raw) {
    _s_meter_raw = clamp(raw, 0, SM_MAX_RAW);
    _feeds.s_meter.publish(_s_meter_raw);
}

}  // namespace tidewell
