// What the band scanner hands over for every step: the settings of its run and the
// S-meter reading of the step. No Qt, so whoever keeps the readings can be tested alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tidewell {

// What a run was started with.
struct ScanRunSettings {
    std::string band;  // the scanner's band when the run started
    std::string mode;
    std::int64_t from_hz = 0;
    std::int64_t to_hz = 0;
    std::int64_t step_hz = 0;
};

// One step's S-meter reading (a failed read is not one).
struct ScanStepReading {
    std::int64_t hz = 0;
    int raw = 0;
    double wall_time = 0.0;    // seconds since the epoch, when the meter was read
    bool sweep_start = false;  // the run's first reading, or the first after a wrap
};

// Receives every step's reading on the UI thread, in the order the steps were made.
using ScanFeed = std::function<void(const ScanRunSettings&, const ScanStepReading&)>;

}  // namespace tidewell
