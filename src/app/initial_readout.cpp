// The initial readout: right after start-up and after every connect that opened the port,
// one careful reading of the whole radio on a worker thread, applied with the target
// fields forced. It does not depend on the station's polls, whose fast reads may fail
// while the radio is still settling.
#include "app/initial_readout.h"

#include <exception>
#include <functional>

#include "app/tidewell_app.h"

namespace tidewell {

namespace {

constexpr const char* RTTY_DATA_TIP =
    "TIP: If the radio is connected but not responding, check that the physical MODE button "
    "is NOT set to RTTY or DATA — those modes can block CAT communication on the Enhanced "
    "COM port.";

}  // namespace

void TidewellApp::_refresh_after_startup() {
    _schedule_startup_refresh(0);
}

void TidewellApp::_schedule_startup_refresh(int delay_ms) {
    _timers.cancel(_startup_refresh_after_id);
    _startup_refresh_after_id =
        _timers.after(delay_ms, [this] { _refresh_initial_readout("startup"); });
}

void TidewellApp::_schedule_connect_refresh(int delay_ms) {
    _timers.cancel(_connect_refresh_after_id);
    _connect_refresh_after_id =
        _timers.after(delay_ms, [this] { _refresh_initial_readout("connect"); });
}

void TidewellApp::_refresh_initial_readout(const std::string& reason) {
    (reason == "startup" ? _startup_refresh_after_id : _connect_refresh_after_id) = 0;
    if (!_cat->is_connected()) {
        _log("Initial " + reason + " refresh skipped: radio not connected.");
        return;
    }
    if (_snapshot_refresh_in_progress) return;
    _snapshot_refresh_in_progress = true;
    // Earlier workers have posted their result, which is their last act: joining them
    // now costs nothing and keeps finished threads from piling up.
    for (auto& worker : _readout_threads) {
        if (worker.joinable()) worker.join();
    }
    _readout_threads.clear();
    _readout_threads.emplace_back([this, reason] { _run_refresh_snapshot_worker(reason); });
}

void TidewellApp::_run_refresh_snapshot_worker(const std::string& reason) {
    std::optional<Snapshot> snap;
    std::string error;
    try {
        snap = _query_snapshot_with_retries();
        // Sharing clients take the radio as present from this snapshot on, so it carries
        // the keyer speed the station's polls will keep up to date.
        snap->keyer_wpm = _cat->paced_keyer_speed();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    _poster.post([this, snap = std::move(snap), error = std::move(error), reason] {
        _finish_initial_readout(snap, error, reason);
    });
}

Snapshot query_snapshot_with_retries(YaesuCAT& link, Clock& clock,
                                     const std::atomic<bool>& keep_going) {
    const std::function<Snapshot()> attempts[] = {
        [&link] { return link.status_snapshot_slow(0.12); },
        [&link] { return link.status_snapshot_slow(0.18); },
        [&link] { return link.status_snapshot(); },
        [&link] { return link.status_snapshot(); },
    };
    std::exception_ptr last_error;
    for (const auto& attempt : attempts) {
        try {
            return attempt();
        } catch (...) {
            last_error = std::current_exception();
        }
        if (!clock.sleep_while(TidewellApp::READOUT_RETRY_PAUSE_S, keep_going)) break;
    }
    std::rethrow_exception(last_error);
}

Snapshot TidewellApp::_query_snapshot_with_retries() {
    // At shutdown the pause wakes early and no further attempt starts.
    return query_snapshot_with_retries(*_cat, clock(), _readouts_enabled);
}

void TidewellApp::_finish_initial_readout(std::optional<Snapshot> snap, std::string error,
                                          const std::string& reason) {
    _snapshot_refresh_in_progress = false;
    if (snap) {
        _apply_snapshot(*snap, true);
        _log_tx_state_from_snapshot(*snap, true);
        _log("Initial " + reason + " readout loaded from radio.");
    } else {
        _log("Initial " + reason + " snapshot failed: " + error);
        _log(RTTY_DATA_TIP);
    }
}

}  // namespace tidewell
