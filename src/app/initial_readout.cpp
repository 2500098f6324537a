#include "app/initial_readout.h"

#include <exception>
#include <utility>

#include "station/work_item.h"

namespace tidewell {

namespace {

constexpr const char* RTTY_DATA_TIP =
    "TIP: If the radio is connected but not responding, check that the physical MODE button "
    "is NOT set to RTTY or DATA — those modes can block CAT communication on the Enhanced "
    "COM port.";

}  // namespace

void InitialReadout::_schedule_startup_refresh(int delay_ms) {
    _timers.cancel(_startup_refresh_after_id);
    _startup_refresh_after_id =
        _timers.after(delay_ms, [this] { _refresh_initial_readout("startup"); });
}

void InitialReadout::_schedule_connect_refresh(int delay_ms) {
    _timers.cancel(_connect_refresh_after_id);
    _connect_refresh_after_id =
        _timers.after(delay_ms, [this] { _refresh_initial_readout("connect"); });
}

void InitialReadout::stop() {
    _timers.cancel(_startup_refresh_after_id);
    _timers.cancel(_connect_refresh_after_id);
    _startup_refresh_after_id = _connect_refresh_after_id = 0;
    _readouts_enabled = false;
}

void InitialReadout::_refresh_initial_readout(const std::string& reason) {
    _after_id(reason) = 0;
    if (!_link.is_connected()) {
        _window.log("Initial " + reason + " refresh skipped: radio not connected.");
        return;
    }
    if (_snapshot_refresh_in_progress) return;
    _snapshot_refresh_in_progress = true;
    // A background job: clicks made before it starts go first, one made while it reads
    // waits for it, and only unkeying and the fast reads come between its reads. It
    // changes nothing on the radio, so a poll snapshot it ran inside still stands.
    _station.submit_read<Snapshot>(
        WorkClass::Job,
        [this, station = &_station](YaesuCAT& link) {
            // At shutdown the pause wakes early and no further attempt starts.
            Snapshot snap = query_snapshot_with_retries(link, link.clock(), _readouts_enabled,
                                                        station->unit_read_boundary());
            // Sharing clients take the radio as present from this snapshot on, so it
            // carries the keyer speed the station's polls will keep up to date.
            snap.keyer_wpm = link.paced_keyer_speed();
            station->publish_snapshot(snap);
            return snap;
        },
        [this, reason](std::optional<Snapshot> snap, const WorkOutcome& done) {
            std::string error = snap ? "" : done.error_text();
            _poster.post([this, snap = std::move(snap), error = std::move(error), reason] {
                _finish_initial_readout(snap, error, reason);
            });
        });
}

Snapshot query_snapshot_with_retries(YaesuCAT& link, Clock& clock,
                                     const std::atomic<bool>& keep_going,
                                     const YaesuCAT::ReadBoundary& between_reads) {
    const std::function<Snapshot()> attempts[] = {
        [&] { return link.status_snapshot_slow(0.12, between_reads); },
        [&] { return link.status_snapshot_slow(0.18, between_reads); },
        [&] { return link.status_snapshot(between_reads); },
        [&] { return link.status_snapshot(between_reads); },
    };
    std::exception_ptr last_error;
    for (const auto& attempt : attempts) {
        try {
            return attempt();
        } catch (const StationStoppedError&) {
            throw;  // the station holds no link any more: nothing to retry
        } catch (...) {
            last_error = std::current_exception();
        }
        if (!clock.sleep_while(InitialReadout::RETRY_PAUSE_S, keep_going)) break;
    }
    std::rethrow_exception(last_error);
}

void InitialReadout::_finish_initial_readout(std::optional<Snapshot> snap, std::string error,
                                             const std::string& reason) {
    _snapshot_refresh_in_progress = false;
    if (snap) {
        _window.show(*snap);
        _window.log("Initial " + reason + " readout loaded from radio.");
    } else {
        _window.log("Initial " + reason + " snapshot failed: " + error);
        _window.log(RTTY_DATA_TIP);
    }
}

}  // namespace tidewell
