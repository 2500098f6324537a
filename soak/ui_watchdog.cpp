/*
 * Measures how long the UI thread goes without serving its timer. That timer stamps _beat, and a
 * second thread checks the stamp's age, counts stalls and finally calls _give_up. The mutex guards
 * only _stopping, since the figures are atomic.
 */
#include "soak/ui_watchdog.h"

#include <chrono>

namespace tidewell::soak {

namespace {
constexpr int HEARTBEAT_MS = 50;
constexpr auto CHECK_EVERY = std::chrono::milliseconds(100);
}  // namespace

UiWatchdog::UiWatchdog(double stall_limit_s, double give_up_s, std::function<void(double)> give_up)
    : _stall_limit_s(stall_limit_s), _give_up_s(give_up_s), _give_up(std::move(give_up)) {
    _heartbeat.setInterval(HEARTBEAT_MS);
    QObject::connect(&_heartbeat, &QTimer::timeout, [this] { _beat = now_s(); });
}

UiWatchdog::~UiWatchdog() {
    stop();
}

double UiWatchdog::now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void UiWatchdog::start() {
    // Stamped before the thread starts, or its first check would measure from zero.
    _beat = now_s();
    _heartbeat.start();
    _thread = std::thread([this] { _watch(); });
}

void UiWatchdog::stop() {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    _heartbeat.stop();
}

void UiWatchdog::_watch() {
    bool in_stall = false;
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_wake.wait_for(lock, CHECK_EVERY, [this] { return _stopping; })) {
        // The heartbeat is due every 50 ms; what is beyond that is time the UI thread
        // spent on something else.
        const double gap = now_s() - _beat.load() - HEARTBEAT_MS / 1000.0;
        if (gap > _longest_gap_s.load()) _longest_gap_s = gap;
        // Counted on entry only; in_stall holds until the gap is back within the limit, so one
        // long stall counts once.
        if (gap > _stall_limit_s && !in_stall) ++_stalls;
        in_stall = gap > _stall_limit_s;
        if (gap > _give_up_s && _give_up) {
            // The callback must not run with the mutex held, which stop() needs.
            lock.unlock();
            _give_up(gap);
            return;
        }
    }
}

}  // namespace tidewell::soak
