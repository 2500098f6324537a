// A session host without sockets or a radio: a fixed radio view (or none), the writes the
// session started, what it sent and whether it closed.
#pragma once

#include <gtest/gtest.h>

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

// The write a request should start; only the fields its kind uses are compared.
struct ExpectedWrite {
    RadioWrite::Kind kind;
    char vfo;
    std::int64_t hz;
    const char* mode;
    bool on;
    int power;
};

inline void expect_write(const RadioWrite& w, const ExpectedWrite& e, const std::string& request) {
    using K = RadioWrite::Kind;
    EXPECT_EQ(w.kind, e.kind) << request;
    switch (e.kind) {
        case K::Frequency: EXPECT_EQ(w.hz, e.hz) << request; [[fallthrough]];
        case K::ActiveVfo: EXPECT_EQ(w.vfo, e.vfo) << request; break;
        case K::Mode:
            EXPECT_EQ(w.vfo, e.vfo) << request;
            EXPECT_EQ(w.mode, e.mode) << request;
            break;
        case K::Split:
        case K::Ptt: EXPECT_EQ(w.on, e.on) << request; break;
        case K::Power: EXPECT_EQ(w.power, e.power) << request; break;
    }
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
