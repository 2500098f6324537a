// One run of the frequency scanner, without Qt: steps the active VFO across a range, reads
// the S-meter after each step's settle and dwells on readings at or above the threshold.
// It runs on the run's own thread; every exchange with the radio goes to the station as a
// unit of its own, and everything the window shows is handed to `ScanEvents`, which post
// it on to the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "scanner/scan_feed.h"

namespace tidewell {

struct ScanPlan {
    std::int64_t from_hz = 0;
    std::int64_t to_hz = 0;
    std::int64_t step_hz = 0;
    long long pause_s = 0;  // the dwell on a signal; 0 or less: none
    int threshold = 0;      // raw S-meter reading that counts as a signal
};

// Called on the run's thread; each must only hand its news on.
struct ScanEvents {
    std::function<void(const std::string& text)> status;  // the status line
    std::function<void(const std::string& line)> log;
    std::function<void(const std::string& mhz)> tuned;  // the frequency now tuned
    std::function<void(const ScanStepReading&)> reading;
    std::function<void(const std::string& found)> found;  // "{MHz} MHz  {S-level}"
};

class ScanJob {
  public:
    // Seconds the radio gets after a tune before the S-meter is read.
    static constexpr double SETTLE_S = 0.25;
    // The hold and the countdown wait in ticks of this length.
    static constexpr double TICK_S = 0.1;
    // The status line while the run steps.
    static constexpr const char* SCANNING_STATUS = "Scanning…";

    // Runs one unit of work on the station and waits for it; throws what it threw.
    using RunUnit = std::function<void(std::function<void(YaesuCAT&)>)>;

    // `scanning` ends the run when cleared; `paused` holds it (both the panel's).
    ScanJob(ScanPlan plan, RunUnit run_unit, Clock& clock, std::function<double()> wall_time,
            ScanEvents events, std::atomic<bool>& scanning, std::atomic<bool>& paused);

    // Steps until `scanning` clears or a tune fails; clears both flags on the way out.
    void run();

  private:
    // One step: tune, settle, read. False when the run must end.
    bool _step(std::int64_t hz, bool& sweep_start);
    // Dwells on a found signal; false when the run was stopped meanwhile.
    bool _dwell();

    ScanPlan _plan;
    RunUnit _run_unit;
    Clock& _clock;
    std::function<double()> _wall_time;
    ScanEvents _events;
    std::atomic<bool>& _scanning;
    std::atomic<bool>& _paused;
};

}  // namespace tidewell
