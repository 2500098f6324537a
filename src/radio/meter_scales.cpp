/*
 * Turns raw meter readings into S units, decibels, percentages, watts and ratios, by straight-line
 * arithmetic between fixed points of each scale. Every conversion first limits its input to the
 * scale, so a stray reading gives an end value instead of an error. The watt and percentage forms
 * rest on meter_percent or strength_db, so a change there reaches them too.
 */
#include "radio/meter_scales.h"

#include <algorithm>
#include <cmath>

#include "radio/radio_tables.h"

namespace tidewell {

double s_units_from_raw(int raw) {
    const int r = clamp(raw, 0, SM_MAX_RAW);
    if (r <= S9_RAW) return static_cast<double>(r) * 9.0 / S9_RAW;
    const double db_over = static_cast<double>(r - S9_RAW) * 10.0 / SM_DB_STEP;
    return 9.0 + db_over / 6.0;
}

int meter_percent(int raw, int full_scale) {
    if (full_scale <= 0) return 0;
    // raw * 100 is exact, so a true half (ALC 1 of 40 → 2.5) stays a half and goes to even.
    const int shown = std::clamp(raw, 0, full_scale);
    return std::min(100, static_cast<int>(std::nearbyint(shown * 100.0 / full_scale)));
}

int strength_db(int s_meter_raw) {
    const int raw = clamp(s_meter_raw, 0, SM_MAX_RAW);
    if (raw <= S9_RAW) {
        const double s_units = raw * 9.0 / S9_RAW;
        // Raw 62 is 4.5 S units, hence -27 dB.
        return static_cast<int>(std::nearbyint((s_units - 9.0) * 6.0));
    }
    return static_cast<int>(std::nearbyint((raw - S9_RAW) * 10.0 / SM_DB_STEP));
}

// Adding 54 puts S0 at 0; raw 255 is 69 dB over S9, and 123 is cut to 100.
int smeter_percent(int s_meter_raw) { return std::clamp(strength_db(s_meter_raw) + 54, 0, 100); }

double swr_ratio(int swr_raw) {
    const int raw = clamp(swr_raw, 0, SM_MAX_RAW);
    int x0 = 0;
    double y0 = 1.0;
    for (const SwrMark& mark : SWR_MARKS) {
        // Raw 20 lies between 15 and 30: 1.5 + 0.5 * 5 / 15, about 1.67.
        if (raw <= mark.raw) return y0 + (mark.ratio - y0) * (raw - x0) / (mark.raw - x0);
        x0 = mark.raw;
        y0 = mark.ratio;
    }
    const SwrMark& a = SWR_MARKS[SWR_MARKS.size() - 2];
    const SwrMark& b = SWR_MARKS.back();
    // Past raw 55 each unit adds 0.04, so 80 gives 4.0.
    return b.ratio + (b.ratio - a.ratio) * (raw - b.raw) / (b.raw - a.raw);
}

int power_watts(int power_raw) { return meter_percent(power_raw, kPowerMeterFullScaleRaw); }

double alc_fraction(int alc_raw) {
    return std::clamp(alc_raw, 0, kAlcMeterFullScaleRaw) / static_cast<double>(kAlcMeterFullScaleRaw);
}

int swr_meter_percent(int swr_raw) { return meter_percent(swr_raw, kSwrMeterFullScaleRaw); }

}  // namespace tidewell
