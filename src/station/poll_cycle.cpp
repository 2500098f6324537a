// The poll cycle: a snapshot of the whole radio, then SNAPSHOT_PAUSE_S of fast reads (the
// S-meter and the active VFO's frequency) before the next. Work waiting always goes first;
// a snapshot, about twenty exchanges long, lets work and due S-meter reads through at each
// of its read boundaries instead of holding them for seconds.
#include <algorithm>
#include <exception>

#include "station/link_station.h"

namespace tidewell {

// One step of the cycle: whatever is due, or else a pause until the next is due that
// ends early when work arrives.
void LinkStation::_poll_step() {
    if (!_link->is_connected()) {
        _report_link_lost(NotConnectedError().what());
        return;
    }
    const double now = _clock.now();
    if (now >= _next_snapshot_at) return _poll_snapshot();
    if (now >= _next_s_meter_at) return _read_s_meter(S_METER_INTERVAL_S, 0.0);
    if (now >= _next_frequency_at) return _read_frequency(FREQUENCY_INTERVAL_S, 0.0);
    const double next = std::min({_next_snapshot_at, _next_s_meter_at, _next_frequency_at});
    if (_quiet_now()) _clock.sleep_while(next - now, _quiet);
}

void LinkStation::_poll_snapshot() {
    Snapshot snap;
    const std::uint64_t operator_units_before = _operator_units;
    try {
        _snapshot_frequency_taken = false;
        snap = _link->status_snapshot([this](const Snapshot& so_far) { _at_read_boundary(so_far); });
        // For sharing clients, who ask for it often; read from the radio only every few
        // seconds, and never throws.
        snap.keyer_wpm = _link->paced_keyer_speed();
    } catch (const SnapshotAbandoned&) {
        return;  // stopping, polling stopped or the link changed: nothing to report
    } catch (...) {
        WorkOutcome failed;
        failed.error = std::current_exception();
        _report_link_lost(failed.error_text());
        return;
    }
    // An operator's action ran between the reads: what was read before it may be gone
    // (a mode changed after the mode was read), and nothing marks the action's fields as
    // newer. The action's own refresh, when it had one, already published the radio and
    // put off the next snapshot; otherwise the next one starts at once.
    if (_operator_units != operator_units_before) return;
    _board.take_snapshot(snap);
    _next_snapshot_at = _clock.now() + SNAPSHOT_PAUSE_S;
}

WorkClass LinkStation::_lowest_class_now() const {
    if (!_polling.load()) return WorkClass::Job;
    const double due = std::min({_next_snapshot_at, _next_s_meter_at, _next_frequency_at});
    return _clock.now() - due > POLL_OVERDUE_S ? WorkClass::Operator : WorkClass::Job;
}

// Between two of the snapshot's reads: the work that was waiting when the boundary came
// (unkeying first, as always; one client or job item at most, and a job item only if none
// ran at the boundary before, so a scan's steps stretch the snapshot by half as much), then
// the fast reads that are due. Work that arrives while this runs waits for the next
// boundary, so a stream of work cannot hold the snapshot.
void LinkStation::_at_read_boundary(const Snapshot& so_far) {
    const std::uint64_t generation = _link_generation;
    const auto abandon_if_needed = [&] {
        if (_stopping.load() || !_polling.load() || _link_generation != generation) {
            throw SnapshotAbandoned{};
        }
    };
    abandon_if_needed();
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        waiting = _queue.size();
    }
    bool client_ran = false;
    const bool job_may_run = !_job_ran_at_last_boundary;
    _job_ran_at_last_boundary = false;
    for (; waiting > 0; --waiting) {
        const WorkClass lowest =
            client_ran ? WorkClass::Operator : (job_may_run ? WorkClass::Job : WorkClass::Client);
        std::optional<WorkItem> item;
        {
            std::lock_guard<std::mutex> guard(_mutex);
            item = _queue.pop(lowest);
        }
        if (!item) break;
        client_ran = client_ran || item->work_class >= WorkClass::Client;
        _job_ran_at_last_boundary = _job_ran_at_last_boundary || item->work_class == WorkClass::Job;
        _run_item(*item);
        abandon_if_needed();
    }
    _fast_reads_at_boundary(so_far, IN_SNAPSHOT_PAUSE_S);
}

// A refresh inside an operator's unit lets nothing of other callers in but unkeying; the
// fast reads keep their pace, so the S-meter does not stall while actions queue up.
void LinkStation::_at_refresh_boundary(const Snapshot& so_far) {
    if (_stopping.load()) throw StationStoppedError();
    for (;;) {
        std::optional<WorkItem> item;
        {
            std::lock_guard<std::mutex> guard(_mutex);
            item = _queue.pop(WorkClass::Urgent);
        }
        if (!item) break;
        _run_item(*item);
    }
    _fast_reads_at_boundary(so_far, IN_REFRESH_S_METER_PAUSE_S);
}

Snapshot LinkStation::refresh_snapshot() {
    Snapshot snap = _link->status_snapshot(unit_read_boundary());
    snap.keyer_wpm = _link->paced_keyer_speed();
    // As good as the poll's own snapshot: published, and the next one waits its pause.
    _board.take_snapshot(snap);
    _next_snapshot_at = _clock.now() + SNAPSHOT_PAUSE_S;
    return snap;
}

YaesuCAT::ReadBoundary LinkStation::unit_read_boundary() {
    _snapshot_frequency_taken = false;
    return [this](const Snapshot& so_far) { _at_refresh_boundary(so_far); };
}

void LinkStation::_fast_reads_at_boundary(const Snapshot& so_far, double s_meter_pause) {
    // The snapshot's own reading of the VFOs is news at once, and makes a fast read of
    // the frequency needless for a while.
    if (!_snapshot_frequency_taken && so_far.vfo_a > 0 && so_far.vfo_b > 0) {
        _snapshot_frequency_taken = true;
        const Vfo vfo = so_far.active_vfo == "B" ? Vfo::B : Vfo::A;
        _board.take_frequency(vfo, vfo == Vfo::B ? so_far.vfo_b : so_far.vfo_a,
                              so_far.read_started_at);
        _next_frequency_at = _clock.now() + IN_SNAPSHOT_PAUSE_S;
    }
    // One fast read at most: each stretches the snapshot.
    const double now = _clock.now();
    if (now >= _next_s_meter_at) {
        _read_s_meter(0.0, s_meter_pause);
    } else if (now >= _next_frequency_at) {
        _read_frequency(0.0, IN_SNAPSHOT_PAUSE_S);
    }
}

// The next read of a kind comes `interval` after this one began and `pause` after it ended,
// whichever is later.
void LinkStation::_read_s_meter(double interval, double pause) {
    const double started = _clock.now();
    try {
        _board.take_s_meter(_link->get_s_meter());
    } catch (const std::exception&) {
        // A missed reading is no reason to stop; the next one comes soon.
    }
    _next_s_meter_at = std::max(started + interval, _clock.now() + pause);
}

void LinkStation::_read_frequency(double interval, double pause) {
    const double started = _clock.now();
    const Vfo vfo = _board.current().active_vfo;
    try {
        const std::int64_t hz = vfo == Vfo::B ? _link->get_vfo_b() : _link->get_vfo_a();
        _board.take_frequency(vfo, hz, started);
    } catch (const std::exception&) {
        // As with the S-meter: the next snapshot or fast read tells.
    }
    _next_frequency_at = std::max(started + interval, _clock.now() + pause);
}

// Once per loss: polling stops, the record says why, and the listener hears it. The link
// stays as it is; whoever listens decides whether to close it and try again.
void LinkStation::_report_link_lost(const std::string& error) {
    // Polling stopped by its owner while the failed read was under way: whoever stopped
    // it decides what comes next, and the failure is no news.
    if (!_polling.exchange(false)) return;
    _board.link_lost(error);
    LinkLostListener listener;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        listener = _listener;
    }
    if (listener) listener(error);
}

}  // namespace tidewell
