// The message log: every line is filed in the log file at once and queued for the
// screen's text area, which takes what is queued in one insertion per drain.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class QPlainTextEdit;

namespace tidewell {

class MessageLog {
  public:
    // Lines the text area keeps; older ones leave the screen (never the log file).
    static constexpr int SCREEN_LOG_LINES = 5000;

    // `data_dir` holds the log file; `wall_time` gives seconds since the epoch.
    MessageLog(QString data_dir, std::function<double()> wall_time);

    QString file_path() const;
    // Start-up: makes the file when there is none, and drops rows older than the log keeps.
    void init_file();
    // UI thread. Event tags as the window's `_log` takes them.
    void log(const std::string& message, const std::string& event);
    // The text area the queued lines go to; lines queued before it exists wait.
    void set_text_area(QPlainTextEdit* text) { _text = text; }
    QPlainTextEdit* text_area() const { return _text; }
    // Everything queued goes into the text area, which scrolls to its end.
    void drain();
    // Empties the text area; the file keeps every line.
    void clear_display();

  private:
    QString _data_dir;
    std::function<double()> _wall_time;
    QPlainTextEdit* _text = nullptr;
    std::mutex _queue_mutex;
    std::deque<QString> _queue;
};

}  // namespace tidewell
