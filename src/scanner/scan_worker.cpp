// The scanner's step loop. It runs on the run's own thread: CAT exchanges, sleeps and
// posts only; every read-out and log line reaches the window through AppContext::post.
#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "meters/s_meter_scale.h"
#include "radio/radio_tables.h"
#include "scanner/scanner_panel.h"

namespace tidewell {

void ScannerPanel::_post_status(const std::string& text) {
    _app.post([this, text] { _app.vars().scan_status_var.set(text); });
}

void ScannerPanel::_post_log(const std::string& text) {
    _app.post([this, text] { _app._log(text); });
}

void ScannerPanel::_post_reading(const ScanStepReading& reading) {
    _app.post([this, reading] {
        if (_scan_feed) _scan_feed(_scan_run, reading);
    });
}

void ScannerPanel::_scan_worker(std::int64_t from_hz, std::int64_t to_hz, std::int64_t step_hz,
                                long long pause_s, int threshold) {
    YaesuCAT& cat = _app.cat();
    Clock& clock = _app.clock();
    const std::string scanning = "Scanning…";
    std::int64_t current = from_hz;
    bool sweep_start = true;
    try {
        while (_scanning) {
            if (_scan_paused) {
                _post_status("Paused");
                while (_scanning && _scan_paused) clock.sleep_while(TICK_S, _scanning);
                if (!_scanning) break;
                _post_status(scanning);
            }

            if (current > to_hz) {
                current = from_hz;
                sweep_start = true;
                _post_log("Scanner: end of range, wrapping.");
            }

            try {
                // Read at every step: the operator may switch VFOs during a run.
                if (cat.get_active_vfo() == "A") {
                    cat.set_vfo_a(current);
                } else {
                    cat.set_vfo_b(current);
                }
            } catch (const std::exception& error) {
                _post_log(std::string("Scanner tune error: ") + error.what());
                break;
            }
            const std::string freq = hz_to_mhz_string(current);
            _app.post([this, freq] { _app.vars().scan_current_var.set(freq); });

            // A stop during the settle need not wait for it or read the meter.
            if (!clock.sleep_while(SETTLE_S, _scanning)) break;

            int raw = 0;
            bool read = false;
            try {
                raw = cat.get_s_meter();
                read = true;
            } catch (const std::exception&) {
                raw = 0;  // an unreadable meter is no signal
            }
            // Kept for the band's activity, where a failed read is no reading at all.
            if (read) {
                _post_reading({current, raw, _app.wall_time(), sweep_start});
                sweep_start = false;
            }

            if (raw >= threshold) {
                const std::string found = freq + " MHz  " + _s_label_from_raw(raw);
                _app.post([this, found] {
                    AppVars& v = _app.vars();
                    v.scan_found_var.set(found);
                    v.scan_status_var.set("Signal found — paused");
                    _app._log("Scanner found: " + found);
                });
                // A pause of 0 or less gives no countdown; the cap only guards the product.
                const long long ticks =
                    pause_s > 0 ? std::min<long long>(pause_s, 1'000'000) * 10 : 0;
                for (long long tick = 0; tick < ticks; ++tick) {
                    if (!_scanning || _scan_paused) break;
                    _post_status("Signal found — resuming in " +
                                 std::to_string(pause_s - tick / 10) + "s");
                    clock.sleep_while(TICK_S, _scanning);
                }
                if (!_scanning) break;
                // When held, the hold step of the next pass takes over before any tuning,
                // so the radio stays on the found frequency.
                if (!_scan_paused) _post_status(scanning);
            }

            if (__builtin_add_overflow(current, step_hz, &current))
                current = std::numeric_limits<std::int64_t>::max();
        }
    } catch (...) {
        // Whatever went wrong, the run ends below and the window goes back to idle.
    }
    _scanning = false;
    _scan_paused = false;
    _app.post([this] {
        _worker_active = false;
        _scanner_reset_ui();
    });
}

}  // namespace tidewell
