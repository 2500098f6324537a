// The "Stop at" choices of the scanner: an S-meter label and the raw reading at or above
// which a step counts as a signal.
#pragma once

#include <array>
#include <string_view>

namespace tidewell {

struct ScanThreshold {
    std::string_view label;
    int raw;
};

// S1 to S9 are n x 124 / 9 rounded; each 10 dB above S9 adds 19.
inline constexpr std::array<ScanThreshold, 13> _SCAN_S_THRESHOLDS = {{
    {"S1", 14},
    {"S2", 28},
    {"S3", 41},
    {"S4", 55},
    {"S5", 69},
    {"S6", 83},
    {"S7", 96},
    {"S8", 110},
    {"S9", 124},
    {"S9+10dB", 143},
    {"S9+20dB", 162},
    {"S9+30dB", 181},
    {"S9+40dB", 200},
}};

// Used for a label that is not in the table (a hand-edited settings file).
inline constexpr int SCAN_DEFAULT_THRESHOLD = 69;

constexpr int scan_threshold_for(std::string_view label) {
    for (const auto& entry : _SCAN_S_THRESHOLDS) {
        if (entry.label == label) return entry.raw;
    }
    return SCAN_DEFAULT_THRESHOLD;
}

}  // namespace tidewell
