/*
 * Translates between the station's radio record and the terms the sharing sessions use.
 * client_view_of takes a flat copy for answering reads, and record_patch_for turns a client's
 * write into a patch for that record.
 */
#include "share/radio_view.h"

namespace tidewell {

std::optional<RadioView> client_view_of(const RadioRecord& record) {
    // Both conditions are needed: the link can be up before the first reading, and the record's
    // values would then be shown as if the radio had told them.
    if (record.link != LinkState::Up || !record.has_reading) return std::nullopt;
    RadioView view;
    view.active = record.active_vfo == Vfo::B ? 'B' : 'A';
    view.hz_a = record.hz_a;
    view.hz_b = record.hz_b;
    view.mode_a = record.mode_a;
    view.mode_b = record.mode_b;
    view.split = record.split;
    view.power = static_cast<int>(record.power);
    view.s_meter = record.s_meter;
    view.mox = record.mox;
    // Either flag is enough, so mox set without tx_active still counts as transmitting.
    view.transmitting = record.tx_active || record.mox;
    view.tx_power = record.tx_power;
    view.tx_alc = record.tx_alc;
    view.tx_swr = record.tx_swr;
    view.tx_comp = record.tx_comp;
    view.volume_raw = static_cast<int>(record.volume_raw);
    view.rf_gain = static_cast<int>(record.rf_gain);
    view.sql = static_cast<int>(record.sql);
    view.mic_gain = static_cast<int>(record.mic_gain);
    view.keyer_wpm = record.keyer_wpm;
    view.radio_id = record.radio_id;
    return view;
}

RecordPatch record_patch_for(const RadioWrite& write) {
    RecordPatch patch;
    // Anything but 'B' selects VFO A, so callers must have settled on 'A' or 'B' beforehand.
    const Vfo vfo = write.vfo == 'B' ? Vfo::B : Vfo::A;
    switch (write.kind) {
        case RadioWrite::Kind::Frequency:
            // Each case sets just the field its kind concerns; a frequency write for 'B' leaves
            // A's frequency out of the patch.
            patch.hz(vfo) = write.hz;
            break;
        case RadioWrite::Kind::Mode:
            (vfo == Vfo::B ? patch.mode_b : patch.mode_a) = write.mode;
            break;
        case RadioWrite::Kind::ActiveVfo:
            patch.active_vfo = vfo;
            break;
        case RadioWrite::Kind::Split:
            patch.split = write.on;
            break;
        case RadioWrite::Kind::Power:
            patch.power = write.power;
            break;
        case RadioWrite::Kind::Ptt:
            patch.mox = write.on;
            break;
    }
    return patch;
}

}  // namespace tidewell
