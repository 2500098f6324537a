// The message log: screen lines queued for the text area, file rows appended at once.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <ctime>

#include "app/qt_path.h"
#include "app/tidewell_app.h"
#include "files/csv_log.h"

namespace tidewell {

void TidewellApp::_init_log_file() {
    const auto path = to_fs_path(log_file_path());
    if (!ensure_log_file(path)) return;  // no file and none could be made: nothing to prune
    const auto now = static_cast<std::time_t>(wall_time());
    prune_log_file(path, log_cutoff(now));
}

void TidewellApp::_log(const std::string& message, const std::string& event) {
    const std::string tag = effective_event(message, event);
    const auto now = static_cast<std::time_t>(wall_time());
    {
        std::lock_guard<std::mutex> guard(_log_queue_mutex);
        log_queue.push_back(QString::fromStdString(screen_line(now, message)));
    }
    _ensure_data_dir();
    append_log_row(to_fs_path(log_file_path()), format_local_timestamp(now), tag, message);
}

void TidewellApp::_drain_log_queue() {
    QString batch;
    {
        std::lock_guard<std::mutex> guard(_log_queue_mutex);
        while (!log_queue.empty()) {
            batch += log_queue.front();
            log_queue.pop_front();
        }
    }
    if (!batch.isEmpty() && _log_text) {
        // One insertion per tick, however many lines arrived.
        QTextCursor cursor(_log_text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(batch);
        QScrollBar* bar = _log_text->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    if (!_shut_down) _drain_after_id = _timers.after(100, [this] { _drain_log_queue(); });
}

void TidewellApp::_clear_log_display() {
    if (_log_text) _log_text->clear();
    _log("Log display cleared.");
}

}  // namespace tidewell
