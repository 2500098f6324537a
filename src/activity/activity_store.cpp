/*
 * Turns raw S-meter values into compact records and files them per band, scan readings grouped in
 * sweeps and manual ones in a flat queue, with the oldest going once a limit is passed. Both add
 * methods follow one path: build the reading, find or make its band, append, stamp the band's last
 * time and trim. They return what changed, so a view can choose between a small and a full redraw.
 * The mode table and the serial counter are shared by all bands.
 */
#include "activity/activity_store.h"

#include <algorithm>
#include <cmath>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Mode names seen are few (the mode table plus an odd "Unknown(x)"); past this many,
// further names are filed under the first entry rather than growing without end.
constexpr std::size_t MAX_MODE_NAMES = 64;
const std::string UNKNOWN_MODE = "?";

}  // namespace

ActivityStore::ActivityStore(ActivityLimits limits) : _limits(limits) {
    // These three need at least one: trimming must leave the sweep being filled, and with a band
    // limit of zero band_for would try to erase from an empty map. max_manual may be zero, which
    // keeps no manual readings.
    _limits.max_sweeps = std::max<std::size_t>(1, _limits.max_sweeps);
    _limits.max_scan_readings = std::max<std::size_t>(1, _limits.max_scan_readings);
    _limits.max_bands = std::max<std::size_t>(1, _limits.max_bands);
    // Entry 0 is reserved: mode_index searches from 1 and returns 0 for names that no longer fit.
    _modes.push_back(UNKNOWN_MODE);
}

// Map nodes do not move, so the pointer survives the arrival of other bands, but not the removal
// of this one when band_for makes room.
const BandActivity* ActivityStore::band(std::string_view name) const {
    const auto it = _bands.find(name);
    return it == _bands.end() ? nullptr : &it->second;
}

std::vector<std::string> ActivityStore::band_names() const {
    std::vector<std::string> names;
    for (const auto& [name, activity] : _bands) names.push_back(name);
    return names;
}

const std::string& ActivityStore::mode_name(std::uint8_t index) const {
    return index < _modes.size() ? _modes[index] : UNKNOWN_MODE;
}

std::uint8_t ActivityStore::mode_index(std::string_view name) {
    for (std::size_t i = 1; i < _modes.size(); ++i) {
        if (_modes[i] == name) return static_cast<std::uint8_t>(i);
    }
    // The "?" entry counts, so 63 real names fit and an index stays well within a uint8_t.
    if (_modes.size() >= MAX_MODE_NAMES) return 0;
    _modes.emplace_back(name);
    return static_cast<std::uint8_t>(_modes.size() - 1);
}

BandActivity& ActivityStore::band_for(std::string_view name) {
    if (const auto it = _bands.find(name); it != _bands.end()) return it->second;
    if (_bands.size() >= _limits.max_bands) {
        // The band heard from longest ago makes room.
        auto oldest = _bands.begin();
        for (auto it = _bands.begin(); it != _bands.end(); ++it) {
            if (it->second.last_time_ms < oldest->second.last_time_ms) oldest = it;
        }
        _bands.erase(oldest);
    }
    return _bands.emplace(std::string(name), BandActivity{}).first->second;
}

ActivityReading ActivityStore::make_reading(std::string_view mode, std::int64_t hz, int raw,
                                            double time_s, ReadingSource source) {
    ActivityReading reading;
    // Rounds to the nearest millisecond: 12.3456 s gives 12346. A time that is not finite becomes
    // 0, and the clamp on the next line keeps the value in a range where the cast to int64_t is
    // defined.
    const double ms = std::isfinite(time_s) ? std::nearbyint(time_s * 1000.0) : 0.0;
    reading.time_ms = static_cast<std::int64_t>(std::clamp(ms, -9.0e15, 9.0e15));
    reading.hz = hz;
    // Clamped before narrowing, since a raw 300 would otherwise wrap to 44. The offset goes into
    // s_units alone; raw stays as the radio gave it.
    reading.raw = static_cast<std::uint8_t>(clamp(raw, 0, SM_MAX_RAW));
    reading.s_units = static_cast<float>(s_units_from_raw(reading.raw) + _offset);
    reading.mode = mode_index(mode);
    reading.source = source;
    return reading;
}

bool ActivityStore::enforce_scan_bounds(BandActivity& band) {
    bool dropped = false;
    while (band.sweeps.size() > _limits.max_sweeps) {
        band.scan_readings -= band.sweeps.front().readings.size();
        band.sweeps.pop_front();
        dropped = true;
    }
    // Whole old sweeps go first, and the newest is spared because add_scan is still filling it.
    while (band.scan_readings > _limits.max_scan_readings && band.sweeps.size() > 1) {
        band.scan_readings -= band.sweeps.front().readings.size();
        band.sweeps.pop_front();
        dropped = true;
    }
    if (band.scan_readings > _limits.max_scan_readings) {
        // One sweep alone is over the bound (a tiny step over a wide range): its oldest
        // quarter goes, so the cost of moving the rest is spread over many readings.
        auto& readings = band.sweeps.back().readings;
        // At a limit of 100000, reading 100001 removes 25000 and leaves 75001, so 24999 more fit
        // before the next cut. The minimum of 1 matters for tiny limits, where 2 / 4 would remove
        // nothing.
        const std::size_t cut = std::max<std::size_t>(1, readings.size() / 4);
        readings.erase(readings.begin(), readings.begin() + static_cast<std::ptrdiff_t>(cut));
        band.scan_readings -= cut;
        dropped = true;
    }
    return dropped;
}

ActivityChange ActivityStore::add_scan(const ScanRunSettings& run, const ScanStepReading& step) {
    ActivityChange change;
    const ActivityReading reading =
        make_reading(run.mode, step.hz, step.raw, step.wall_time, ReadingSource::Scan);
    BandActivity& band = band_for(run.band);
    // The second test covers a band that has only manual readings, or one removed in mid-sweep and
    // now returning: neither has a sweep to append to.
    if (step.sweep_start || band.sweeps.empty()) {
        // The sweep that ends grows no more: give back what its vector over-reserved.
        if (!band.sweeps.empty()) band.sweeps.back().readings.shrink_to_fit();
        Sweep sweep;
        sweep.serial = _next_serial++;
        sweep.from_hz = run.from_hz;
        sweep.to_hz = run.to_hz;
        sweep.step_hz = run.step_hz;
        band.sweeps.push_back(std::move(sweep));
        change.new_sweep = true;
    }
    band.sweeps.back().readings.push_back(reading);
    ++band.scan_readings;
    band.last_time_ms = reading.time_ms;
    // Trimming comes after the append and the count, so the limits hold again by the time the
    // caller sees the band.
    change.dropped = enforce_scan_bounds(band);
    return change;
}

ActivityChange ActivityStore::add_manual(std::string_view band_name, std::string_view mode,
                                         std::int64_t hz, int raw, double time_s) {
    ActivityChange change;
    const ActivityReading reading = make_reading(mode, hz, raw, time_s, ReadingSource::Manual);
    BandActivity& band = band_for(band_name);
    band.manual.push_back(reading);
    band.last_time_ms = reading.time_ms;
    while (band.manual.size() > _limits.max_manual) {
        band.manual.pop_front();
        change.dropped = true;
    }
    return change;
}

std::size_t ActivityStore::reading_bytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, band] : _bands) {
        for (const auto& sweep : band.sweeps)
            bytes += sizeof(Sweep) + sweep.readings.capacity() * sizeof(ActivityReading);
        bytes += band.manual.size() * sizeof(ActivityReading);
    }
    return bytes;
}

}  // namespace tidewell
