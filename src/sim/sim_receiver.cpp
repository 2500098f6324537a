#include "sim/sim_receiver.h"

#include <algorithm>
#include <cmath>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

std::vector<Station> default_stations() {
    // Spread over the bands the app opens on (40 m, 20 m) plus 80 m and 15 m, strong and
    // weak, so both the S-meter scale and the scanner's threshold have something to show.
    return {
        {"80m ragchew", 3'700'000, 85, 3000},    // S6
        {"40m FT8", 7'074'000, 95, 3000},        // S7
        {"40m net", 7'150'000, 150, 3000},       // S9+10dB
        {"20m FT8", 14'074'000, 70, 3000},       // S5
        {"20m DX", 14'200'000, 124, 3000},       // S9
        {"15m CW beacon", 21'150'000, 60, 500},  // S4
    };
}

Receiver::Receiver(std::uint64_t seed) : _stations(default_stations()), _rng(seed) {}

int Receiver::station_raw(std::int64_t hz) const {
    int best = 0;
    for (const auto& station : _stations) {
        const double half = static_cast<double>(station.width_hz) / 2.0;
        const double offset = std::fabs(static_cast<double>(hz - station.hz));
        if (half <= 0 || offset >= half) continue;
        // A rounded passband shape: full strength in the middle, nothing at the edges.
        const double fraction = 1.0 - (offset / half) * (offset / half);
        best = std::max(best, static_cast<int>(std::nearbyint(station.peak_raw * fraction)));
    }
    return best;
}

int Receiver::s_meter_raw(std::int64_t hz) {
    const int station = station_raw(hz);
    const int floor = NOISE_FLOOR_RAW + wobble(NOISE_JITTER);
    int raw = floor;
    if (station > NOISE_FLOOR_RAW) raw = std::max(floor, station + wobble(STATION_JITTER));
    return clamp(raw, 0, SM_MAX_RAW);
}

int Receiver::wobble(int spread) {
    if (!_jitter || spread <= 0) return 0;
    std::uniform_int_distribution<int> dist(-spread, spread);
    return dist(_rng);
}

}  // namespace tidewell
