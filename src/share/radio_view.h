// The radio as a client sees it: the latest snapshot and S-meter reading with the
// client writes that are on their way laid over them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tidewell
