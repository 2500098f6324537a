// The "Stop at" choices of the scanner: an S-meter label and the raw reading at or above
// which a step counts as a signal.
#pragma once

#include <array>
#include <string_view>

#include "radio/meter_scales.h"

namespace tidewell {

struct ScanThreshold {
    std::string_view label;
    int raw;
};

// S1 to S9 are n x 124 / 9 rounded; each 10 dB above S9 adds 19.
inline constexpr std::array<ScanThreshold, 13> _SCAN_S_THRESHOLDS = {{
    {"S1", s_unit_raw(1)},
    {"S2", s_unit_raw(2)},
    {"S3", s_unit_raw(3)},
    {"S4", s_unit_raw(4)},
    {"S5", s_unit_raw(5)},
    {"S6", s_unit_raw(6)},
    {"S7", s_unit_raw(7)},
    {"S8", s_unit_raw(8)},
    {"S9", s_unit_raw(9)},
    {"S9+10dB", s9_plus_db_raw(10)},
    {"S9+20dB", s9_plus_db_raw(20)},
    {"S9+30dB", s9_plus_db_raw(30)},
    {"S9+40dB", s9_plus_db_raw(40)},
}};

// Used for a label that is not in the table (a hand-edited settings file).
inline constexpr int SCAN_DEFAULT_THRESHOLD = s_unit_raw(5);

constexpr int scan_threshold_for(std::string_view label) {
    for (const auto& entry : _SCAN_S_THRESHOLDS) {
        if (entry.label == label) return entry.raw;
    }
    return SCAN_DEFAULT_THRESHOLD;
}

}  // namespace tidewell
