/*
 * Each pending action is a QTimer held in a map under its handle; firing and cancelling both
 * remove the entry, so a handle stops being pending just before its action runs.
 */
#include "app/ui_timers.h"

#include <QTimer>

namespace tidewell {

UiTimers::~UiTimers() { cancel_all(); }

AfterId UiTimers::after(int ms, std::function<void()> action) {
    const AfterId id = _next++;
    auto* timer = new QTimer(_owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);  // coarse timers may fire up to 5 % early
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, action = std::move(action)] {
        auto it = _timers.find(id);
        if (it == _timers.end()) return;
        // The timer is still emitting and holds this closure, so its deletion waits for the event
        // loop.
        it->second->deleteLater();
        _timers.erase(it);
        action();
    });
    _timers.emplace(id, timer);
    timer->start(ms < 0 ? 0 : ms);
    return id;
}

void UiTimers::cancel(AfterId id) {
    auto it = _timers.find(id);
    if (it == _timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    _timers.erase(it);
}

void UiTimers::cancel_all() {
    for (auto& [id, timer] : _timers) {
        timer->stop();
        timer->deleteLater();
    }
    _timers.clear();
}

}  // namespace tidewell
