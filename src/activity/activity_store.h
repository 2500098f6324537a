// What the band scanner (and the operator tuning by hand) heard: every S-meter reading
// kept per band, grouped into sweeps, so the band's activity can be drawn and exported.
// The store is bounded however long the scanner runs: old sweeps drop off, a band never
// holds more than a set number of readings, and only a few bands are kept. No Qt, no
// locks: it lives on the UI thread, which receives the readings by posting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/scan_feed.h"

namespace tidewell {

enum class ReadingSource : std::uint8_t {
    Scan,    // a step of the band scanner
    Manual,  // the live S-meter while the operator tuned by hand
};

// One reading, kept small: a long run holds hundreds of thousands of them.
struct ActivityReading {
    std::int64_t time_ms = 0;  // wall clock, milliseconds since the epoch
    std::int64_t hz = 0;
    float s_units = 0.0f;   // continuous S units, the operator's S-meter offset added
    std::uint8_t raw = 0;   // 0 to 255, the radio's scale
    std::uint8_t mode = 0;  // index into ActivityStore::mode_name()
    ReadingSource source = ReadingSource::Scan;
};

// One pass of the scanner over its range: from a run's start or a wrap to the next wrap.
struct Sweep {
    std::uint64_t serial = 0;  // counts up over the store's life, never reused
    std::int64_t from_hz = 0;
    std::int64_t to_hz = 0;
    std::int64_t step_hz = 0;
    std::vector<ActivityReading> readings;  // in the order they were made
};

struct BandActivity {
    std::deque<Sweep> sweeps;            // oldest first
    std::deque<ActivityReading> manual;  // oldest first
    std::size_t scan_readings = 0;       // over all sweeps
    std::int64_t last_time_ms = 0;       // of the newest reading of either kind
};

struct ActivityLimits {
    std::size_t max_sweeps = 200;             // per band
    std::size_t max_scan_readings = 100'000;  // per band, all its sweeps together
    std::size_t max_manual = 2'000;           // per band
    std::size_t max_bands = 12;               // as many as the band table has
};

// What one added reading changed, so a view can redraw only that.
struct ActivityChange {
    bool new_sweep = false;  // the reading opened a new sweep
    bool dropped = false;    // older readings of the band were let go to keep the bounds
};

class ActivityStore {
  public:
    explicit ActivityStore(ActivityLimits limits = {});

    // The operator's S-meter offset in S units, added to the S units of later readings.
    void set_s_meter_offset(double s_units) { _offset = s_units; }

    // A scan step's reading, filed under the band its run started on; a reading that
    // starts a sweep (or the band's first) opens a new one with the run's range and step.
    ActivityChange add_scan(const ScanRunSettings& run, const ScanStepReading& step);
    ActivityChange add_manual(std::string_view band, std::string_view mode, std::int64_t hz,
                              int raw, double time_s);

    // Nothing when the band has no readings.
    const BandActivity* band(std::string_view name) const;
    std::vector<std::string> band_names() const;
    const std::string& mode_name(std::uint8_t index) const;
    const ActivityLimits& limits() const { return _limits; }

    // Bytes held for readings (vector and deque capacity included): what the bounds bound.
    std::size_t reading_bytes() const;

  private:
    BandActivity& band_for(std::string_view name);
    std::uint8_t mode_index(std::string_view name);
    ActivityReading make_reading(std::string_view mode, std::int64_t hz, int raw, double time_s,
                                 ReadingSource source);
    bool enforce_scan_bounds(BandActivity& band);

    ActivityLimits _limits;
    double _offset = 0.0;
    std::uint64_t _next_serial = 1;
    std::map<std::string, BandActivity, std::less<>> _bands;
    std::vector<std::string> _modes;
};

}  // namespace tidewell
