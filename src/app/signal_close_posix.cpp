// SIGINT and SIGTERM: the POSIX half of SignalClose.
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "app/signal_close.h"

namespace tidewell {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Read end, write end. Plain ints: the handler may touch nothing else.
int pipe_ends[2] = {-1, -1};
struct sigaction previous[2];

void on_signal(int number) {
    const int saved_errno = errno;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == number) sigaction(number, &previous[i], nullptr);
    }
    const char byte = static_cast<char>(number);
    // Non-blocking: with the pipe full a close is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

SignalClose::SignalClose(QWidget* window, QObject* parent) : QObject(parent), _window(window) {
    if (pipe_ends[0] >= 0) return;  // another instance owns the handlers
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_ends[0] = pipe_ends[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(pipe_ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipe_ends[0], bytes, sizeof bytes) > 0) {
        }
        _close_window();
    });
    _notifier = notifier;

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous[i]);
}

SignalClose::~SignalClose() {
    if (!_notifier) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        // Put back only what is still ours; a signal may already have done it.
        if (sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler == on_signal)
            sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete _notifier;
    _notifier = nullptr;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

}  // namespace tidewell
