// SIGINT and SIGTERM close the window the same way its title-bar button does, so the
// settings are saved, the link is closed and the closing log lines are written. The signal
// handler only writes one byte to a pipe; the UI thread reads it and does the closing.
// On Windows the same is done for the console's Ctrl+C, Ctrl+Break and close events
// (signal_close_win32.cpp): the handler sets an event the UI thread waits on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tidewell {

class SignalClose : public QObject {
    Q_OBJECT

  public:
    // Installs the handlers; `window` is closed on the UI thread when a signal arrives.
    // Only one instance may exist at a time. After the first signal the previous handlers
    // are back, so a second signal still ends a program whose UI thread is stuck.
    explicit SignalClose(QWidget* window, QObject* parent = nullptr);
    // Restores the handlers that were there before.
    ~SignalClose() override;

    SignalClose(const SignalClose&) = delete;
    SignalClose& operator=(const SignalClose&) = delete;

    // Whether the handlers were installed (a pipe could be made).
    bool installed() const { return _notifier != nullptr; }

  private:
    // UI thread: answers open dialogs with their cancel choice and closes the window.
    void _close_window();

    QPointer<QWidget> _window;
    QObject* _notifier = nullptr;  // wakes the UI thread when a request has arrived
};

}  // namespace tidewell
