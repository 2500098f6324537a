// What keeps the window live: the station polls the radio and publishes its record; the
// window shows the newest record on the UI thread. The station's thread never touches a
// widget.
#include "app/tidewell_app.h"
#include "diag/link_summary.h"
#include "share/net/radio_sharing.h"

namespace tidewell {

// Station thread. Only the newest record waits for the UI thread; one posted call is
// enough for any number of publications before it runs.
void TidewellApp::_on_record(const RadioRecord& record) {
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(_record_mutex);
        post = !_pending_record.has_value();
        _pending_record = record;
    }
    if (!post) return;
    _poster.post([this] {
        std::optional<RadioRecord> newest;
        {
            std::lock_guard<std::mutex> guard(_record_mutex);
            newest.swap(_pending_record);
        }
        if (newest) _apply_record(*newest);
    });
}

void TidewellApp::_apply_record(const RadioRecord& record) {
    const bool new_snapshot = record.snapshots != _seen_snapshots;
    const bool new_s_meter = record.s_meter_reads != _seen_s_meter_reads;
    const bool new_frequency = record.frequency_reads != _seen_frequency_reads;
    _seen_snapshots = record.snapshots;
    _seen_s_meter_reads = record.s_meter_reads;
    _seen_frequency_reads = record.frequency_reads;
    if (_shut_down) return;
    if (record.link == LinkState::Up && record.has_reading) {
        if (new_snapshot) {
            // The whole radio, with the fast readings since folded in.
            _apply_snapshot(snapshot_of(record));
            _log_poll_heartbeat();
        } else {
            if (new_s_meter) _apply_sm_fast(record.s_meter);
            if (new_frequency) _apply_fast_frequency(record);
        }
    }
    _record_feed.publish(record);
}

void TidewellApp::_apply_fast_frequency(const RadioRecord& record) {
    _display.show_fast_frequency(record, _cat->last_write_at());
}

void TidewellApp::_apply_sm_fast(int raw) {
    _display.show_s_meter(raw);
}

void TidewellApp::_report_link_trouble() {
    const YaesuCAT::Stats now = _cat->stats();
    if (const auto line = link_trouble_line(stats_since(now, _reported_link_stats))) _log(*line);
    _reported_link_stats = now;
    if (_shut_down) return;
    _link_summary_after_id =
        _timers.after(LINK_SUMMARY_INTERVAL_MS, [this] { _report_link_trouble(); });
}

}  // namespace tidewell
