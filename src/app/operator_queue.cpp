/*
 * Hands operator actions to the station as units and brings their outcomes back through the
 * poster. A pending count, raised before submission and lowered in the posted callback, drives a
 * repeating check that sets or clears the waiting line. Units from submit_unit stay outside that
 * count.
 */
#include "app/operator_queue.h"

#include <exception>
#include <memory>
#include <utility>

namespace tidewell {

void OperatorQueue::submit(ActionWork work, Refresh refresh, ActionFinish finish,
                           RecordPatch patch) {
    _started();
    // Shared by the unit, its completion and the posted callback, so it outlives this call; they
    // use it one after another.
    auto outcome = std::make_shared<ActionOutcome>();
    _station.submit(
        WorkClass::Operator,
        [station = &_station, work = std::move(work), refresh, outcome,
         patch = std::move(patch)](YaesuCAT& link) {
            try {
                work(link);
                station->lay_write(patch);
            } catch (const std::exception& error) {
                outcome->error = error.what();
            }
            // With OnSuccess, work that threw has left an error, so nothing is read; with Always
            // the error is kept beside the snapshot.
            const bool read =
                refresh == Refresh::Always || (refresh == Refresh::OnSuccess && outcome->ok());
            if (!read) return;
            try {
                outcome->snapshot = station->refresh_snapshot();
            } catch (const std::exception&) {
                // The refresh is a courtesy: the next poll shows the radio anyway.
            }
        },
        [this, outcome, finish = std::move(finish)](const WorkOutcome& done) {
            // The station stopped before the action ran: it tells why.
            if (done.error && outcome->ok()) outcome->error = done.error_text();
            _poster.post([this, outcome, finish] {
                // Counted down before finish runs, so an action submitted from finish takes the
                // count from 0 to 1 and arms a new check.
                _done();
                if (finish) finish(*outcome);
            });
        });
}

void OperatorQueue::submit_unit(ActionWork unit, std::function<void()> done) {
    _station.submit(WorkClass::Operator, std::move(unit),
                    [done = std::move(done)](const WorkOutcome&) {
                        if (done) done();
                    });
}

void OperatorQueue::unkey(ActionFinish finish) {
    _started();
    const auto mox_off = [](YaesuCAT& link) { link.set_mox(false); };
    _station.submit(WorkClass::Urgent, mox_off,
                    [this, finish = std::move(finish)](const WorkOutcome& done) {
                        ActionOutcome outcome;
                        outcome.error = done.error_text();
                        _poster.post([this, outcome, finish] {
                            _done();
                            if (finish) finish(outcome);
                        });
                    });
}

void OperatorQueue::_started() {
    ++_pending;
    if (!_check_after_id) {
        _check_after_id = _timers.after(WAITING_CHECK_MS, [this] { _check_waiting(); });
    }
}

void OperatorQueue::_done() {
    --_pending;
    if (_pending == 0) _check_waiting();  // clears the waiting line at once
}

void OperatorQueue::_check_waiting() {
    // _done can get here while a check is still armed; cancelling it first keeps a single timer
    // running.
    _timers.cancel(_check_after_id);
    _check_after_id = 0;
    // Tested only at checks: a wait that reaches 0.5 s just after one shows about 200 ms later.
    const bool waiting = _pending > 0 && _station.longest_wait_s() >= WAITING_NOTICE_S;
    _waiting_line.set(waiting ? WAITING_TEXT : "");
    if (_pending > 0 && !_stopped) {
        _check_after_id = _timers.after(WAITING_CHECK_MS, [this] { _check_waiting(); });
    }
}

}  // namespace tidewell
