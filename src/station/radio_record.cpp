/*
 * Moves the radio's fields between a snapshot and the station's record, and lays accepted writes
 * over a record. take_snapshot_fields() copies a reading in, snapshot_of() copies the record back
 * out, and a RecordPatch overwrites only the fields it has set. The functions share no state and
 * take no lock, so a caller whose record is shared must hold its own, as RecordBoard does.
 */
#include "station/radio_record.h"

#include <algorithm>

#include "radio/meter_scales.h"

namespace tidewell {

namespace {

template <typename T, typename U>
void lay(const std::optional<T>& value, U& field) {
    // The test is for presence, not value: a set false or 0 overwrites the field too, so a patch
    // that unkeys is laid just like one that keys.
    if (value) field = *value;
}

}  // namespace

// RecordBoard throws an empty patch away, so a patch field missing from this list would make a
// write of that field alone disappear.
bool RecordPatch::empty() const {
    return !active_vfo && !hz_a && !hz_b && !mode_a && !mode_b && !split && !volume_raw &&
           !sql && !rf_gain && !power && !mic_gain && !fine_tune && !mox && !nb && !dnr &&
           !contour_apf && !preamp;
}

void RecordPatch::apply_to(RadioRecord& record) const {
    lay(active_vfo, record.active_vfo);
    lay(hz_a, record.hz_a);
    lay(hz_b, record.hz_b);
    lay(mode_a, record.mode_a);
    lay(mode_b, record.mode_b);
    lay(split, record.split);
    lay(volume_raw, record.volume_raw);
    lay(sql, record.sql);
    lay(rf_gain, record.rf_gain);
    lay(power, record.power);
    lay(mic_gain, record.mic_gain);
    lay(fine_tune, record.fine_tune);
    lay(mox, record.mox);
    // One patch field feeds two record fields: mox = false also clears tx_active at once, without
    // waiting for a snapshot.
    lay(mox, record.tx_active);
    lay(nb, record.nb);
    lay(dnr, record.dnr);
    lay(contour_apf, record.contour_apf);
    lay(preamp, record.preamp);
}

void take_snapshot_fields(RadioRecord& record, const Snapshot& snap) {
    record.has_reading = true;
    record.snapshot_started_at = snap.read_started_at;
    record.radio_id = snap.radio_id;
    // Any text other than "B", empty included, counts as VFO A.
    record.active_vfo = snap.active_vfo == "B" ? Vfo::B : Vfo::A;
    // Overwrites even a newer fast reading; RecordBoard::take_snapshot() puts that one back
    // afterwards.
    record.hz_a = snap.vfo_a;
    record.hz_b = snap.vfo_b;
    record.mode_a = snap.mode_a;
    record.mode_b = snap.mode_b;
    record.split = snap.split;
    record.volume_raw = snap.volume_raw;
    record.sql = snap.sql;
    record.rf_gain = snap.rf_gain;
    record.power = snap.power;
    record.mic_gain = snap.mic_gain;
    record.refused = snap.refused;
    record.fine_tune = snap.fine_tune;
    record.busy = snap.busy;
    record.s_meter = std::clamp(snap.s_meter, 0, SM_MAX_RAW);
    record.mox = snap.mox;
    record.tx_active = snap.tx_active;
    record.tx_comp = snap.tx_comp;
    record.tx_alc = snap.tx_alc;
    record.tx_power = snap.tx_power;
    record.tx_swr = snap.tx_swr;
    record.tx_state_raw = snap.tx_state_raw;
    record.tx_debug_raw = snap.tx_debug_raw;
    record.nb = snap.nb;
    record.dnr = snap.dnr;
    record.contour_apf = snap.contour_apf;
    record.preamp = snap.preamp;
    // The keyer speed is read only every few seconds: a snapshot without it leaves the
    // last reading of this link standing.
    if (snap.keyer_wpm) record.keyer_wpm = snap.keyer_wpm;
}

// The link state, the counters and has_reading do not go along, so a record without a reading
// yields a snapshot that looks like any other; a caller that cares must check has_reading first.
Snapshot snapshot_of(const RadioRecord& record) {
    Snapshot snap;
    snap.radio_id = record.radio_id;
    snap.active_vfo = std::string(1, record.active_vfo == Vfo::B ? 'B' : 'A');
    snap.vfo_a = record.hz_a;
    snap.vfo_b = record.hz_b;
    snap.mode_a = record.mode_a;
    snap.mode_b = record.mode_b;
    snap.split = record.split;
    snap.volume_raw = record.volume_raw;
    snap.sql = record.sql;
    snap.rf_gain = record.rf_gain;
    snap.power = record.power;
    snap.mic_gain = record.mic_gain;
    snap.refused = record.refused;
    snap.fine_tune = record.fine_tune;
    snap.busy = record.busy;
    snap.s_meter = record.s_meter;
    snap.mox = record.mox;
    snap.tx_active = record.tx_active;
    snap.tx_comp = record.tx_comp;
    snap.tx_alc = record.tx_alc;
    snap.tx_power = record.tx_power;
    snap.tx_swr = record.tx_swr;
    snap.tx_state_raw = record.tx_state_raw;
    snap.tx_debug_raw = record.tx_debug_raw;
    snap.nb = record.nb;
    snap.dnr = record.dnr;
    snap.contour_apf = record.contour_apf;
    snap.preamp = record.preamp;
    snap.keyer_wpm = record.keyer_wpm;
    snap.read_started_at = record.snapshot_started_at;
    return snap;
}

}  // namespace tidewell
