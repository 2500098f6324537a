// Console control events: the Windows half of SignalClose. A program started from a
// console gets Ctrl+C, Ctrl+Break and the console window's close button as events, on a
// thread the system makes for them. The handler only sets an event object; the UI thread
// waits on it (QWinEventNotifier) and closes the window. After a close, logoff or shutdown
// event Windows ends the process as soon as the handler returns, so for those the handler
// waits, within the system's grace period, until the window's shutdown has finished.
// (The window's own title-bar close and "taskkill" without /F arrive as WM_CLOSE and take
// the window's usual closing path without any of this.)
#include <windows.h>

#include <QWinEventNotifier>
#include <atomic>

#include "app/signal_close.h"

namespace tidewell {

namespace {

// The handler may touch nothing else. Atomic: it runs on a thread of the system's.
std::atomic<HANDLE> requested{nullptr};  // set by the handler: close the window
std::atomic<HANDLE> finished{nullptr};   // set when SignalClose goes away: shutdown is over

// Windows allows about five seconds after a close event; leave it a little.
constexpr DWORD kShutdownWaitMs = 4500;

BOOL WINAPI on_console_event(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ::SetEvent(requested);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ::SetEvent(requested);
            ::WaitForSingleObject(finished, kShutdownWaitMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

SignalClose::SignalClose(QWidget* window, QObject* parent) : QObject(parent), _window(window) {
    if (requested != nullptr) return;  // another instance owns the handler
    const HANDLE request = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (request == nullptr || done == nullptr) {
        if (request != nullptr) ::CloseHandle(request);
        if (done != nullptr) ::CloseHandle(done);
        return;
    }
    requested = request;
    finished = done;
    if (!::SetConsoleCtrlHandler(on_console_event, TRUE)) {
        requested = finished = nullptr;
        ::CloseHandle(request);
        ::CloseHandle(done);
        return;
    }
    auto* notifier = new QWinEventNotifier(request, this);
    connect(notifier, &QWinEventNotifier::activated, this, [this] { _close_window(); });
    _notifier = notifier;
}

SignalClose::~SignalClose() {
    if (!_notifier) return;
    delete _notifier;
    _notifier = nullptr;
    ::SetEvent(finished);  // a handler waiting for the shutdown may return now
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
    // The handles stay: a handler still running on the system's thread may use them, and
    // the process is ending anyway.
    requested = nullptr;
    finished = nullptr;
}

}  // namespace tidewell
