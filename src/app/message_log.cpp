#include "app/message_log.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <ctime>
#include <utility>

#include "app/qt_path.h"
#include "files/csv_log.h"

namespace tidewell {

MessageLog::MessageLog(QString data_dir, std::function<double()> wall_time)
    : _data_dir(std::move(data_dir)), _wall_time(std::move(wall_time)) {}

QString MessageLog::file_path() const {
    return QDir(_data_dir).filePath(
        QString::fromUtf8(LOG_FILE_NAME.data(), int(LOG_FILE_NAME.size())));
}

void MessageLog::init_file() {
    const auto path = to_fs_path(file_path());
    if (!ensure_log_file(path)) return;  // no file and none could be made: nothing to prune
    const auto now = static_cast<std::time_t>(_wall_time());
    prune_log_file(path, log_cutoff(now));
}

void MessageLog::log(const std::string& message, const std::string& event) {
    const std::string tag = effective_event(message, event);
    const auto now = static_cast<std::time_t>(_wall_time());
    {
        std::lock_guard<std::mutex> guard(_queue_mutex);
        _queue.push_back(QString::fromStdString(screen_line(now, message)));
    }
    // The folder may have been removed while the program ran.
    QDir().mkpath(_data_dir);
    append_log_row(to_fs_path(file_path()), format_local_timestamp(now), tag, message);
}

void MessageLog::drain() {
    if (!_text) return;  // the lines wait for the text area
    QString batch;
    {
        std::lock_guard<std::mutex> guard(_queue_mutex);
        while (!_queue.empty()) {
            batch += _queue.front();
            _queue.pop_front();
        }
    }
    if (batch.isEmpty()) return;
    // One insertion per drain, however many lines arrived.
    QTextCursor cursor(_text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(batch);
    QScrollBar* bar = _text->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void MessageLog::clear_display() {
    if (_text) _text->clear();
}

}  // namespace tidewell
