// Call points from the shell into the panels at start-up, "Set Defaults" and shutdown, in
// the order the panels were built. A panel that is not built yet simply is not there.
#include "app/tidewell_app.h"
#include "dsp/panel/dsp_audio_panel.h"

#include "diag/diag_log.h"

namespace tidewell {

void TidewellApp::_stop_scanner_flags() {
    for (auto& panel : _panels) panel->stop_workers();
}

// Diagnostic logging, the memories and the audio panel join here when they are built.
void TidewellApp::_log_tx_meter_block(const Snapshot& snap) {
    if (_diag) _diag->_log_tx_meter_block(snap);
}
void TidewellApp::_log_tx_state_from_snapshot(const Snapshot& snap, bool force) {
    if (_diag) _diag->_log_tx_state_from_snapshot(snap, force);
}
void TidewellApp::_log_poll_heartbeat() {
    if (_diag) _diag->_log_poll_heartbeat();
}
void TidewellApp::_dsp_stop() {
    if (_dsp_panel) _dsp_panel->_dsp_stop();
}
void TidewellApp::_load_memories() {
    for (auto& panel : _panels) panel->_load_memories();
}
bool TidewellApp::_save_memory() {
    bool saved = true;
    for (auto& panel : _panels) saved = panel->_save_memory() && saved;
    return saved;
}

}  // namespace tidewell
