// Operator actions on the station: each is one unit of the operator's class, its refresh
// snapshot included, and its outcome is posted to the UI thread.
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/tidewell_app.h"

namespace tidewell {

bool TidewellApp::_act(ActionWork work, Refresh refresh, ActionFinish finish, RecordPatch patch) {
    if (!_require_connection()) return false;
    ++_actions_pending;
    auto outcome = std::make_shared<ActionOutcome>();
    _station->submit(
        WorkClass::Operator,
        [station = _station.get(), work = std::move(work), refresh, outcome,
         patch = std::move(patch)](YaesuCAT& link) {
            try {
                work(link);
                station->lay_write(patch);
            } catch (const std::exception& error) {
                outcome->error = error.what();
            }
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
                _action_done();
                if (finish) finish(*outcome);
            });
        });
    if (!_waiting_check_after_id) {
        _waiting_check_after_id = _timers.after(WAITING_CHECK_MS, [this] { _check_waiting(); });
    }
    return true;
}

bool TidewellApp::_require_connection() {
    if (_cat->is_connected()) return true;
    dialogs().warning("Not connected", "Connect to the FTDX-10 Enhanced COM port first.");
    return false;
}

void TidewellApp::_action_done() {
    --_actions_pending;
    if (_actions_pending == 0) _check_waiting();  // clears the waiting line at once
}

void TidewellApp::_submit_operator_unit(ActionWork unit, std::function<void()> done) {
    _station->submit(WorkClass::Operator, std::move(unit),
                     [done = std::move(done)](const WorkOutcome&) {
                         if (done) done();
                     });
}

void TidewellApp::_check_waiting() {
    _timers.cancel(_waiting_check_after_id);
    _waiting_check_after_id = 0;
    const bool waiting =
        _actions_pending > 0 && _station->longest_wait_s() >= WAITING_NOTICE_S;
    _vars.radio_wait_var.set(waiting ? "Waiting for the radio…" : "");
    if (_actions_pending > 0 && !_shut_down) {
        _waiting_check_after_id = _timers.after(WAITING_CHECK_MS, [this] { _check_waiting(); });
    }
}

void TidewellApp::_unkey(std::string success) {
    if (!_require_connection()) return;
    ++_actions_pending;
    // Urgent like the station's own unkeying, but with no overlay of MOX off on the
    // record: the time-out believes only the radio, and a radio that ignored the command
    // must go on reading as transmitting, or the time-out would start counting afresh.
    const auto unkey = [](YaesuCAT& link) { link.set_mox(false); };
    _station->submit(WorkClass::Urgent, unkey,
                     [this, success = std::move(success)](const WorkOutcome& done) {
                         ActionOutcome outcome;
                         outcome.error = done.error_text();
                         _poster.post([this, outcome, success] {
                             _action_done();
                             _tell_outcome(outcome, success);
                         });
                     });
}

}  // namespace tidewell
