// Call points from the shell into the panels: each display step goes to every panel, in
// the order the panels were built. A panel that is not built yet simply is not there.
#include "app/tidewell_app.h"
#include "dsp/panel/dsp_audio_panel.h"

#include "diag/diag_log.h"

namespace tidewell {

void TidewellApp::_sync_scanner_to_band(const std::string& band, const std::string& mode) {
    for (auto& panel : _panels) panel->_sync_scanner_to_band(band, mode);
}
void TidewellApp::_update_mode_controls(const std::string& band) {
    for (auto& panel : _panels) panel->_update_mode_controls(band);
}
void TidewellApp::_update_sm_panel(int raw) {
    for (auto& panel : _panels) panel->_update_sm_panel(raw);
}
void TidewellApp::_update_tx_meters(const Snapshot& snap) {
    for (auto& panel : _panels) panel->_update_tx_meters(snap);
}
void TidewellApp::_record_snapshot(const Snapshot& snap) {
    for (auto& panel : _panels) panel->_record_snapshot(snap);
}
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
