// A session host without sockets or a radio: a fixed radio view (or none), the writes the
// session started, what it sent and whether it closed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "share/session.h"

namespace tidewell::testing {

// VFO A active on 20 m FT8, VFO B on 40 m, receiving at S9+10 dB.
inline RadioView sample_radio() {
    RadioView v;
    v.active = 'A';
    v.hz_a = 14'074'000;
    v.hz_b = 7'074'000;
    v.mode_a = "DATA-U";
    v.mode_b = "LSB";
    v.power = 50;
    v.s_meter = 143;  // S9+10 dB
    v.volume_raw = 51;
    v.rf_gain = 255;
    v.sql = 10;
    v.mic_gain = 40;
    v.radio_id = "0761";
    return v;
}

class FakeSessionHost : public SessionHost {
  public:
    std::optional<RadioView> view() override { return radio; }
    void submit(const RadioWrite& write) override { writes.push_back(write); }
    void send(std::string_view bytes) override { sent.append(bytes); }
    void close() override { closed = true; }

    // What was sent since the last call.
    std::string take() {
        std::string out;
        out.swap(sent);
        return out;
    }

    std::optional<RadioView> radio = sample_radio();
    std::vector<RadioWrite> writes;
    std::string sent;
    bool closed = false;
};

}  // namespace tidewell::testing
