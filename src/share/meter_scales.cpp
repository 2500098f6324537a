/*
 * Converts raw meter readings with pure functions that first limit the reading to its scale, so
 * out-of-range input gives an end value.
 */
#include "share/meter_scales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "radio/radio_tables.h"

namespace tidewell {

namespace {

int percent_of(int raw, int full_scale) {
    const int shown = std::clamp(raw, 0, full_scale);
    return std::min(100, static_cast<int>(std::nearbyint(shown * 100.0 / full_scale)));
}

}  // namespace

int strength_db(int s_meter_raw) {
    const int raw = clamp(s_meter_raw, 0, SM_MAX_RAW);
    if (raw <= S9_RAW) {
        // With S9 at raw 124, raw 62 is 4.5 S units, which gives (4.5 - 9) * 6 = -27 dB.
        const double s_units = raw * 9.0 / S9_RAW;
        return static_cast<int>(std::nearbyint((s_units - 9.0) * 6.0));
    }
    return static_cast<int>(std::nearbyint((raw - S9_RAW) * 10.0 / SM_DB_STEP));
}

int smeter_percent(int s_meter_raw) { return std::clamp(strength_db(s_meter_raw) + 54, 0, 100); }

double swr_ratio(int swr_raw) {
    static constexpr std::array<std::pair<int, double>, 4> marks{{{0, 1.0}, {15, 1.5}, {30, 2.0}, {55, 3.0}}};
    const int raw = clamp(swr_raw, 0, SM_MAX_RAW);
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const auto [x0, y0] = marks[i - 1];
        const auto [x1, y1] = marks[i];
        // Raw 20 lies between 15 and 30: 1.5 + 0.5 * 5 / 15, about 1.67. Multiplying first keeps
        // the division in floating point.
        if (raw <= x1) return y0 + (y1 - y0) * (raw - x0) / (x1 - x0);
    }
    const auto [x0, y0] = marks[marks.size() - 2];
    const auto [x1, y1] = marks.back();
    // Raw 80 gives 3 + 1 * 25 / 25 = 4.0.
    return y1 + (y1 - y0) * (raw - x1) / (x1 - x0);
}

// Percent equals watts because full scale is 100 W.
int power_watts(int power_raw) { return percent_of(power_raw, kPowerMeterFullScaleRaw); }

double alc_fraction(int alc_raw) {
    return std::clamp(alc_raw, 0, kAlcMeterFullScaleRaw) / static_cast<double>(kAlcMeterFullScaleRaw);
}

int swr_meter_percent(int swr_raw) { return percent_of(swr_raw, kSwrMeterFullScaleRaw); }

}  // namespace tidewell
