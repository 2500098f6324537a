#include "meters/s_meter_scale.h"

#include <algorithm>
#include <cmath>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// x of a raw position on a scale `width` pixels wide, rounded down.
int raw_to_x(int position, int width) {
    return static_cast<int>(static_cast<long long>(width) * position / SM_MAX_RAW);
}

}  // namespace

int clamp_sm_raw(long long raw) {
    return static_cast<int>(std::clamp<long long>(raw, 0, SM_MAX_RAW));
}

std::string _s_label_from_raw(long long raw_in) {
    const int raw = clamp_sm_raw(raw_in);
    if (raw == 0) return "S0";
    if (raw < S9_RAW) {
        // Nine S units share 0..S9_RAW evenly; halves go to the even unit (62 → 4.5 → S4).
        const double units = static_cast<double>(raw) / S9_RAW * 9.0;
        const int s = std::clamp(static_cast<int>(std::nearbyint(units)), 1, 9);
        return "S" + std::to_string(s);
    }
    if (raw == S9_RAW) return "S9";
    // Whole 10 dB steps above S9; anything over S9 reads at least +10.
    const int over = (raw - S9_RAW) / SM_DB_STEP * 10;
    return "S9+" + std::to_string(std::max(10, over)) + "dB";
}

SmBarWidths sm_bar_widths(long long raw_in, int width) {
    const int raw = clamp_sm_raw(raw_in);
    const int w = std::max(1, width);
    const int green = std::min(raw, S9_RAW);
    const int red = std::max(0, raw - S9_RAW);
    return {raw_to_x(green, w), raw_to_x(red, w)};
}

std::vector<SmTick> sm_ticks(int width) {
    const int w = std::max(1, width);
    std::vector<SmTick> ticks;
    ticks.reserve(15);
    for (int s = 1; s <= 9; ++s) {
        const int position = S9_RAW * s / 9;
        ticks.push_back({raw_to_x(position, w), "S" + std::to_string(s), false});
    }
    for (int db = 10; db <= 60; db += 10) {
        const int position = S9_RAW + SM_DB_STEP * db / 10;
        ticks.push_back({raw_to_x(position, w), "+" + std::to_string(db), true});
    }
    return ticks;
}

}  // namespace tidewell
