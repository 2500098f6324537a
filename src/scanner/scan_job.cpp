#include "scanner/scan_job.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "meters/s_meter_scale.h"
#include "radio/radio_tables.h"

namespace tidewell {

ScanJob::ScanJob(ScanPlan plan, RunUnit run_unit, Clock& clock,
                 std::function<double()> wall_time, ScanEvents events,
                 std::atomic<bool>& scanning, std::atomic<bool>& paused)
    : _plan(plan),
      _run_unit(std::move(run_unit)),
      _clock(clock),
      _wall_time(std::move(wall_time)),
      _events(std::move(events)),
      _scanning(scanning),
      _paused(paused) {}

void ScanJob::run() {
    std::int64_t current = _plan.from_hz;
    bool sweep_start = true;
    try {
        while (_scanning) {
            if (_paused) {
                _events.status("Paused");
                while (_scanning && _paused) _clock.sleep_while(TICK_S, _scanning);
                if (!_scanning) break;
                _events.status(SCANNING_STATUS);
            }
            if (current > _plan.to_hz) {
                current = _plan.from_hz;
                sweep_start = true;
                _events.log("Scanner: end of range, wrapping.");
            }
            if (!_step(current, sweep_start)) break;
            if (__builtin_add_overflow(current, _plan.step_hz, &current)) {
                current = std::numeric_limits<std::int64_t>::max();
            }
        }
    } catch (...) {
        // Whatever went wrong, the run ends here and the window goes back to idle.
    }
    _scanning = false;
    _paused = false;
}

bool ScanJob::_step(std::int64_t hz, bool& sweep_start) {
    try {
        // One unit: the operator may switch VFOs during a run, and nothing may come
        // between reading which one is active and tuning it.
        _run_unit([hz](YaesuCAT& link) {
            if (link.get_active_vfo() == "A") {
                link.set_vfo_a(hz);
            } else {
                link.set_vfo_b(hz);
            }
        });
    } catch (const std::exception& error) {
        _events.log(std::string("Scanner tune error: ") + error.what());
        return false;
    }
    const std::string freq = hz_to_mhz_string(hz);
    _events.tuned(freq);

    // A stop during the settle need not wait for it or read the meter.
    if (!_clock.sleep_while(SETTLE_S, _scanning)) return false;

    int raw = 0;
    bool read = false;
    try {
        _run_unit([&raw](YaesuCAT& link) { raw = link.get_s_meter(); });
        read = true;
    } catch (const std::exception&) {
        raw = 0;  // an unreadable meter is no signal
    }
    // Kept for the band's activity, where a failed read is no reading at all.
    if (read) {
        _events.reading({hz, raw, _wall_time(), sweep_start});
        sweep_start = false;
    }
    if (raw < _plan.threshold) return true;
    _events.found(freq + " MHz  " + _s_label_from_raw(raw));
    return _dwell();
}

bool ScanJob::_dwell() {
    // A pause of 0 or less gives no countdown; the cap only guards the product.
    const long long pause_s = _plan.pause_s;
    const long long ticks = pause_s > 0 ? std::min<long long>(pause_s, 1'000'000) * 10 : 0;
    for (long long tick = 0; tick < ticks; ++tick) {
        if (!_scanning || _paused) break;
        _events.status("Signal found — resuming in " + std::to_string(pause_s - tick / 10) + "s");
        _clock.sleep_while(TICK_S, _scanning);
    }
    if (!_scanning) return false;
    // When held, the hold step of the next pass takes over before any tuning, so the
    // radio stays on the found frequency.
    if (!_paused) _events.status(SCANNING_STATUS);
    return true;
}

}  // namespace tidewell
