// The radio as a client sees it: the station's record (what the radio last told, with
// the accepted writes laid over it, the window's and the clients' alike) in the terms the
// sharing protocols speak, the VFOs as 'A' and 'B'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "share/share_types.h"
#include "station/radio_record.h"

namespace tidewell {

struct RadioView {
    char active = 'A';  // the active (receive) VFO, 'A' or 'B'
    std::int64_t hz_a = 0;
    std::int64_t hz_b = 0;
    std::string mode_a;  // the radio's own mode names ("USB", "DATA-U", "Unknown(x)")
    std::string mode_b;
    bool split = false;
    int power = 0;  // transmit power setting, percent
    int s_meter = 0;  // raw, 0..255
    bool mox = false;  // keyed by CAT
    bool transmitting = false;  // keyed by anything
    int tx_power = 0;  // raw meters; 0 in receive
    int tx_alc = 0;
    int tx_swr = 0;
    int tx_comp = 0;
    int volume_raw = 0;  // 0..255
    int rf_gain = 0;     // 0..255
    int sql = 0;         // 0..100
    int mic_gain = 0;    // 0..100
    std::optional<int> keyer_wpm;  // CW keyer speed; nothing until read on this link
    std::string radio_id;

    char other() const { return active == 'A' ? 'B' : 'A'; }
    std::int64_t hz(char vfo) const { return vfo == 'B' ? hz_b : hz_a; }
    const std::string& mode(char vfo) const { return vfo == 'B' ? mode_b : mode_a; }
    // Split means: receive on the active VFO, transmit on the other one.
    char tx_vfo() const { return split ? other() : active; }
};

// Nothing while the radio is away: no link, or no snapshot read on this link yet.
std::optional<RadioView> client_view_of(const RadioRecord& record);

// What a client's write changes on the radio, laid over the record once the radio took it
// and until the radio is read again.
RecordPatch record_patch_for(const RadioWrite& write);

}  // namespace tidewell
