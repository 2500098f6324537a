// What the band scanner hands over for every step: the settings of its run and the
// S-meter reading of the step. No Qt, so whoever keeps the readings can be tested alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The scanner as the rest of the window sees it, on the UI thread: whether a run is under
// way (starting, stepping, or finishing its last step) and every step's reading. The
// window owns it; the scanner publishes and others subscribe, so none of them needs the
// scanner itself.
class ScanBoard {
  public:
    bool run_active() const { return _run_active; }
    void subscribe(ScanFeed feed) { _feeds.push_back(std::move(feed)); }

    // The scanner's side.
    void set_run_active(bool active) { _run_active = active; }
    void publish(const ScanRunSettings& run, const ScanStepReading& reading) const {
        for (const ScanFeed& feed : _feeds) feed(run, reading);
    }

  private:
    bool _run_active = false;
    std::vector<ScanFeed> _feeds;
};

}  // namespace tidewell
