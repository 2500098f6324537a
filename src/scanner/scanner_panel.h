// The "Frequency Scanner" section: steps the active VFO across a range on a worker thread
// (a ScanJob, whose exchanges are units on the station), reads the S-meter at every step
// and dwells on readings at or above the chosen S-level.
// While idle, its band, range and mode follow the active VFO as the snapshots report it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "app/app_context.h"
#include "app/panel.h"
#include "scanner/scan_feed.h"
#include "scanner/scan_job.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace tidewell {

class ScannerPanel : public Panel {
  public:
    static constexpr int REFRESH_AFTER_STOP_MS = 200;

    explicit ScannerPanel(AppContext& app);
    ~ScannerPanel() override;  // stops and joins a worker that is still running
    ScannerPanel(const ScannerPanel&) = delete;
    ScannerPanel& operator=(const ScannerPanel&) = delete;

    // Operator actions (UI thread).
    void _on_scan_band_selected();
    void _scanner_start();
    void _scanner_pause_resume();
    void _scanner_stop();
    // Posted by the worker when it ends.
    void _scanner_reset_ui();

    // Follow rule, from snapshot application.
    void _sync_scanner_to_band(const std::string& band, const std::string& mode);

    void stop_workers() override;
    void join_workers() override;

    // The run; runs on `_scan_thread`.
    void _scan_worker(ScanPlan plan);

    bool worker_active() const { return _worker_active; }
    // UI thread: a run is starting, active, or its worker is still finishing its step.
    bool run_active() const { return _starting || _scanning || _worker_active; }

    std::atomic<bool> _scanning{false};
    std::atomic<bool> _scan_paused{false};
    std::string _scan_last_band;
    std::string _scan_last_mode;

  private:
    void _build();
    // UI thread, once the radio has the run's mode: the run begins.
    void _begin_run(const ScanRunSettings& run, ScanPlan plan, const std::string& level);
    // UI thread, after `_starting` or `_worker_active` changed: tells the window's board.
    void _tell_run_state() { _app.scan_board().set_run_active(run_active()); }

    AppContext& _app;
    QComboBox* _band_combo = nullptr;
    QSpinBox* _pause_spin = nullptr;
    QPushButton* _start_btn = nullptr;
    QPushButton* _pause_btn = nullptr;
    std::thread _scan_thread;
    // UI thread: a worker was started and its last closure has not run yet. A stopped
    // worker may still be finishing its step; a new one must not start beside it.
    bool _worker_active = false;
    // UI thread: the run's mode is on its way to the radio; a second Start waits for it.
    bool _starting = false;
    std::uint64_t _start_ticket = 0;  // raised by every start and stop
    AfterId _scan_refresh_after_id = 0;
    // UI thread: the settings of the latest run. Every reading of a run arrives before the
    // next run can start (its worker ends first).
    ScanRunSettings _scan_run;
};

}  // namespace tidewell
