// Operator actions: the window checks the link is there, and the operator queue hands
// the action to the station.
#include <string>
#include <utility>

#include "app/tidewell_app.h"

namespace tidewell {

bool TidewellApp::_act(ActionWork work, Refresh refresh, ActionFinish finish, RecordPatch patch) {
    if (!_require_connection()) return false;
    _actions->submit(std::move(work), refresh, std::move(finish), std::move(patch));
    return true;
}

bool TidewellApp::_require_connection() {
    if (_cat->is_connected()) return true;
    dialogs().warning("Not connected", "Connect to the FTDX-10 Enhanced COM port first.");
    return false;
}

void TidewellApp::_submit_operator_unit(ActionWork unit, std::function<void()> done) {
    _actions->submit_unit(std::move(unit), std::move(done));
}

std::uint64_t TidewellApp::_lay_write(const RecordPatch& patch) {
    return _station->lay_write(patch);
}

void TidewellApp::_unkey(std::string success) {
    if (!_require_connection()) return;
    _actions->unkey([this, success = std::move(success)](const ActionOutcome& outcome) {
        _tell_outcome(outcome, success);
    });
}

}  // namespace tidewell
