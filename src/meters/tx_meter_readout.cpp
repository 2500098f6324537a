#include "meters/tx_meter_readout.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

void TxPeak::update(bool transmitting, const TxReadings& r, double now) {
    if (transmitting) {
        peak.power = std::max(peak.power, r.power);
        peak.alc = std::max(peak.alc, r.alc);
        peak.swr = std::max(peak.swr, r.swr);
        peak.comp = std::max(peak.comp, r.comp);
        ts = now;
    } else if (now - ts > HOLD_S) {
        peak = TxReadings{};
        ts = now;
    }
}

int tx_shown_value(int reading, int maximum) {
    return std::clamp(reading, 0, std::max(0, maximum));
}

int tx_percent(int shown, int maximum) {
    if (maximum <= 0) return 0;
    // shown * 100 is exact, so a true half (ALC 1 → 2.5) stays a half and goes to even.
    const double pct = std::nearbyint(shown * 100.0 / maximum);
    return std::min(100, static_cast<int>(pct));
}

std::string power_readout(int shown, int maximum) {
    return std::to_string(tx_percent(shown, maximum)) + "%";
}

std::string alc_readout(int shown, int maximum) {
    return std::to_string(shown) + " (" + std::to_string(tx_percent(shown, maximum)) + "%)";
}

std::string swr_readout(int shown) {
    if (shown <= 0) return "—";
    const std::string value = std::to_string(shown);
    if (shown <= 15) return value + " ≈1.5:1";
    if (shown <= 30) return value + " ≈2:1";
    if (shown <= 55) return value + " ≈3:1";
    return value + " HIGH";
}

std::string comp_readout(int shown, int maximum) {
    return std::to_string(shown) + " (" + std::to_string(tx_percent(shown, maximum)) + "%)";
}

}  // namespace tidewell
