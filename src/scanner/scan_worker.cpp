// The panel's side of a run: its thread runs a ScanJob, whose exchanges go to the station
// one unit at a time; every read-out and log line reaches the window through
// AppContext::post.
#include <string>

#include "scanner/scan_job.h"
#include "scanner/scanner_panel.h"

namespace tidewell {

void ScannerPanel::_scan_worker(ScanPlan plan) {
    ScanEvents events;
    events.status = [this](const std::string& text) {
        _app.post([this, text] { _app.vars().scan_status_var.set(text); });
    };
    events.log = [this](const std::string& line) { _app.post([this, line] { _app._log(line); }); };
    events.tuned = [this](const std::string& mhz) {
        _app.post([this, mhz] { _app.vars().scan_current_var.set(mhz); });
    };
    events.reading = [this](const ScanStepReading& reading) {
        _app.post([this, reading] { _app.scan_board().publish(_scan_run, reading); });
    };
    events.found = [this](const std::string& found) {
        _app.post([this, found] {
            AppVars& v = _app.vars();
            v.scan_found_var.set(found);
            v.scan_status_var.set("Signal found — paused");
            _app._log("Scanner found: " + found);
        });
    };
    ScanJob job(
        plan, [this](ActionWork step) { _app._run_job_step(std::move(step)); },
        _app.clock(), [this] { return _app.wall_time(); }, std::move(events), _scanning,
        _scan_paused);
    job.run();
    _app.post([this] {
        _worker_active = false;
        _tell_run_state();
        _scanner_reset_ui();
    });
}

}  // namespace tidewell
