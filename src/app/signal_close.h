// SIGINT and SIGTERM close the window the same way its title-bar button does, so the
// settings are saved, the link is closed and the closing log lines are written. The signal
// handler only writes one byte to a pipe; the UI thread reads it and does the closing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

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
    void _on_signal_byte();

    QPointer<QWidget> _window;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace tidewell
