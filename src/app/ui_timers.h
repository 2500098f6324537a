// Cancellable single-shot timers on the UI thread ("after"). A handle of 0 means no timer.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <unordered_map>

class QTimer;

namespace tidewell {

using AfterId = std::uint64_t;

class UiTimers {
public:
    explicit UiTimers(QObject* owner) : _owner(owner) {}
    ~UiTimers();
    UiTimers(const UiTimers&) = delete;
    UiTimers& operator=(const UiTimers&) = delete;

    AfterId after(int ms, std::function<void()> action);
    // Cancelling an unknown, fired or zero handle is harmless.
    void cancel(AfterId id);
    bool pending(AfterId id) const { return _timers.count(id) != 0; }
    void cancel_all();

private:
    QObject* _owner;
    AfterId _next = 1;
    std::unordered_map<AfterId, QTimer*> _timers;
};

}  // namespace tidewell
