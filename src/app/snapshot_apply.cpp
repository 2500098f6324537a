// Snapshot application: the window's read-outs first, then the diagnostic log, the sections
// that follow whole snapshots and the sharing clients' PTT hold.
#include <memory>
#include <optional>
#include <string>

#include "app/tidewell_app.h"
#include "share/net/radio_sharing.h"

namespace tidewell {

void TidewellApp::_refresh_all(bool force_target) {
    // The refresh is the work itself here, so a failure to read it is this action's error.
    // The station publishes it, so the window shows it; the outcome adds the target.
    auto snap = std::make_shared<std::optional<Snapshot>>();
    _act([station = _station.get(), snap](YaesuCAT&) { *snap = station->refresh_snapshot(); },
         Refresh::Never, [this, snap, force_target](const ActionOutcome& outcome) {
             if (_tell_outcome(outcome, {}, false) && *snap) {
                 _display.show_refresh(**snap, force_target);
             }
         });
}

void TidewellApp::_apply_snapshot(const Snapshot& snap, bool force_target) {
    _display.show_snapshot(snap, force_target);
    // The transmit meters' diagnostic block and the receive/transmit lines.
    _log_tx_meter_block(snap);
    _log_tx_state_from_snapshot(snap);
    // Sections that follow the whole snapshot: the levels' refusals, the transmit meters,
    // the band activity, the transmit time-out.
    _display_feeds.snapshot.publish(snap);
    // A client's PTT hold ends once the radio reads unkeyed (the clients themselves read
    // the station's record).
    _sharing->on_snapshot(snap);
}

}  // namespace tidewell
