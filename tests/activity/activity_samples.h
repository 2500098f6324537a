// Scanner runs and steps for feeding the band activity store directly.
#pragma once

#include <cstdint>
#include <string>

#include "scanner/scan_feed.h"

namespace tidewell::testing {

// A run over 40 m (7.000 to 7.300 MHz, 1 kHz steps, LSB) unless told otherwise.
inline ScanRunSettings scan_run(std::string band = "40m", std::int64_t from_hz = 7'000'000,
                                std::int64_t to_hz = 7'300'000, std::int64_t step_hz = 1000,
                                std::string mode = "LSB") {
    return {std::move(band), std::move(mode), from_hz, to_hz, step_hz};
}

inline ScanStepReading scan_step(std::int64_t hz, int raw, bool sweep_start,
                                 double wall_time = 1'700'000'000.0) {
    return {hz, raw, wall_time, sweep_start};
}

}  // namespace tidewell::testing
