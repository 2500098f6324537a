#include "app/radio_display.h"

#include <string>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

void RadioDisplay::show_snapshot(const Snapshot& snap, bool force_target) {
    _show_vfos(snap, force_target);
    _vars.rx_tx_var.set(snap.tx_active ? "TX" : "RX");
    _s_meter_raw = snap.s_meter;
    _feeds.s_meter.publish(snap.s_meter);
}

void RadioDisplay::_show_vfos(const Snapshot& snap, bool force_target) {
    // Left alone while a VFO switch is under way.
    if (_vars._vfo_switching) return;
    const bool a_active = snap.active_vfo != "B";
    VfoView view;
    view.selected = a_active ? Vfo::A : Vfo::B;
    view.selected_hz = a_active ? snap.vfo_a : snap.vfo_b;
    view.selected_mode = a_active ? snap.mode_a : snap.mode_b;
    view.unselected_hz = a_active ? snap.vfo_b : snap.vfo_a;
    view.unselected_mode = a_active ? snap.mode_b : snap.mode_a;
    view.split = snap.split;
    view.switched = _shown.has_value() && _shown->selected != view.selected;
    view.retarget = force_target || view.switched;
    _shown = view;
    _vars.active_vfo_var.set(a_active ? "A" : "B");
    _publish(view);
}

void RadioDisplay::show_fast_frequency(const RadioRecord& record, double last_write_at) {
    if (_vars._vfo_switching) return;
    // A read that began before a write of anyone's went out may show the frequency from
    // before it; the next read tells.
    if (record.frequency_read_started_at < last_write_at) return;
    // The window already knows of a VFO switch the record has not seen: the station's next
    // snapshot tells which VFO it read.
    if (!_shown || _shown->selected != record.active_vfo) return;
    const std::int64_t hz = record.hz(record.active_vfo);
    if (hz == _shown->selected_hz) return;
    VfoView view = *_shown;
    view.selected_hz = hz;
    view.frequency_only = true;
    view.switched = false;
    view.retarget = false;
    _shown = view;
    _publish(view);
}

void RadioDisplay::_publish(const VfoView& view) {
    _feeds.vfos.publish(view);
    _feeds.mode_band.publish(std::string(infer_band(view.selected_hz)));
}

void RadioDisplay::show_s_meter(int raw) {
    _s_meter_raw = clamp(raw, 0, SM_MAX_RAW);
    _feeds.s_meter.publish(_s_meter_raw);
}

}  // namespace tidewell
