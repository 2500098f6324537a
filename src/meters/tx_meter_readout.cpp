/*
 * Holds transmit peaks across a short pause and formats readings that the caller has already
 * limited with tx_shown_value.
 */
#include "meters/tx_meter_readout.h"

#include <algorithm>

#include "radio/meter_scales.h"

namespace tidewell {

void TxPeak::update(bool transmitting, const TxReadings& r, double now) {
    if (transmitting) {
        peak.power = std::max(peak.power, r.power);
        peak.alc = std::max(peak.alc, r.alc);
        peak.swr = std::max(peak.swr, r.swr);
        peak.comp = std::max(peak.comp, r.comp);
        ts = now;
    } else if (now - ts > HOLD_S) {
        // After a last transmitting snapshot at 10.0, a receiving one at 12.0 keeps the peaks and
        // one at 12.1 clears them; transmitting again sooner builds on them.
        peak = TxReadings{};
        ts = now;
    }
}

int tx_shown_value(int reading, int maximum) {
    // std::clamp needs its bounds in order, so a negative maximum counts as 0.
    return std::clamp(reading, 0, std::max(0, maximum));
}

std::string power_readout(int shown, int maximum) {
    return std::to_string(meter_percent(shown, maximum)) + "%";
}

std::string alc_readout(int shown, int maximum) {
    return std::to_string(shown) + " (" + std::to_string(meter_percent(shown, maximum)) + "%)";
}

std::string swr_readout(int shown) {
    if (shown <= 0) return "—";
    const std::string value = std::to_string(shown);
    // The first mark not below the reading wins, so the marks must ascend by raw.
    for (const SwrMark& mark : SWR_MARKS) {
        if (shown <= mark.raw) return value + " ≈" + mark.text + ":1";
    }
    return value + " HIGH";
}

std::string comp_readout(int shown, int maximum) {
    return std::to_string(shown) + " (" + std::to_string(meter_percent(shown, maximum)) + "%)";
}

}  // namespace tidewell
