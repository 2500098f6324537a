// The two pollers that keep the window live, and how they are started, retired and
// wound down. Workers only exchange with the radio, sleep and post; every posted closure
// checks that its run is still the current one, so a run replaced by a newer connect
// (or ended by a loss) can no longer change the window or the link.
#include <exception>

#include "app/tidewell_app.h"
#include "diag/link_summary.h"
#include "radio/meter_scales.h"
#include "radio/radio_tables.h"
#include "share/net/radio_sharing.h"

namespace tidewell {

namespace {

std::string error_text(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Counts a poller loop as running for the lifetime of its body.
class RunningCount {
  public:
    explicit RunningCount(std::atomic<int>& count) : _count(count) { ++_count; }
    ~RunningCount() { --_count; }
    RunningCount(const RunningCount&) = delete;
    RunningCount& operator=(const RunningCount&) = delete;

  private:
    std::atomic<int>& _count;
};

}  // namespace

void TidewellApp::_start_polling() {
    if (polling) return;
    auto run = std::make_shared<PollerRun>();
    {
        std::lock_guard<std::mutex> guard(_poller_mutex);
        _poller_run = run;
        polling = true;
        sm_polling = true;
    }
    // Each new thread first waits for the one it replaces (already told to stop), so the
    // UI thread never waits and two pollers of a kind never talk to the radio at once.
    poll_thread = std::thread([this, run, previous = std::move(poll_thread)]() mutable {
        if (previous.joinable()) previous.join();
        _poll_loop(run);
    });
    sm_poll_thread = std::thread([this, run, previous = std::move(sm_poll_thread)]() mutable {
        if (previous.joinable()) previous.join();
        _sm_poll_loop(run);
    });
}

void TidewellApp::_retire_pollers() {
    std::lock_guard<std::mutex> guard(_poller_mutex);
    if (_poller_run) {
        _poller_run->main_running = false;
        _poller_run->sm_running = false;
        _poller_run.reset();
    }
    polling = false;
    sm_polling = false;
}

void TidewellApp::_post_from_run(const std::shared_ptr<PollerRun>& run,
                                 std::function<void()> closure) {
    _poster.post([this, run, closure = std::move(closure)] {
        if (run == _poller_run) closure();
    });
}

void TidewellApp::_poll_loop(std::shared_ptr<PollerRun> run) {
    const RunningCount running(_main_pollers_running);
    while (polling && run->main_running) {
        if (!_cat->is_connected()) break;
        std::exception_ptr failure;
        Snapshot snap;
        try {
            snap = _cat->status_snapshot();
            // For sharing clients, which ask for it every poll of theirs; read from the
            // radio only every few seconds.
            snap.keyer_wpm = _cat->paced_keyer_speed();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            _post_from_run(run, [this, message = error_text(failure)] {
                _log("Polling stopped: " + message);
            });
            break;
        }
        _post_from_run(run, [this, snap = std::move(snap)] { _apply_snapshot(snap); });
        _post_from_run(run, [this] { _log_poll_heartbeat(); });
        if (!clock().sleep_while(POLL_PAUSE_S, run->main_running)) break;
    }
    {
        std::lock_guard<std::mutex> guard(_poller_mutex);
        if (run == _poller_run) polling = false;
    }
    _post_from_run(run, [this] { _on_connection_lost(); });
}

void TidewellApp::_sm_poll_loop(std::shared_ptr<PollerRun> run) {
    const RunningCount running(_sm_pollers_running);
    while (sm_polling && run->sm_running) {
        if (!_cat->is_connected()) break;
        try {
            const int raw = _cat->get_s_meter();
            _post_from_run(run, [this, raw] { _apply_sm_fast(raw); });
        } catch (const std::exception&) {
            // A missed reading is no reason to stop; the next one comes in 0.15 s.
        }
        if (!clock().sleep_while(SM_POLL_PAUSE_S, run->sm_running)) break;
    }
    std::lock_guard<std::mutex> guard(_poller_mutex);
    if (run == _poller_run) sm_polling = false;
}

void TidewellApp::_apply_sm_fast(int raw) {
    const int value = clamp(raw, 0, SM_MAX_RAW);
    s_meter_value_raw = value;
    _update_sm_panel(value);
    _sharing->on_s_meter(value);
}

void TidewellApp::_report_link_trouble() {
    const YaesuCAT::Stats now = _cat->stats();
    if (const auto line = link_trouble_line(stats_since(now, _reported_link_stats))) _log(*line);
    _reported_link_stats = now;
    if (_shut_down) return;
    _link_summary_after_id =
        _timers.after(LINK_SUMMARY_INTERVAL_MS, [this] { _report_link_trouble(); });
}

void TidewellApp::_join_workers() {
    _readouts_enabled = false;
    _retire_pollers();
    // The newest thread of each kind joins the one it replaced, so two joins end them all.
    if (poll_thread.joinable()) poll_thread.join();
    if (sm_poll_thread.joinable()) sm_poll_thread.join();
    for (auto& worker : _readout_threads) {
        if (worker.joinable()) worker.join();
    }
    _readout_threads.clear();
}

}  // namespace tidewell
