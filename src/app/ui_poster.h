// Hands closures from any thread to the UI thread, in posting order. Once closed (at
// shutdown) every later post is dropped, so a worker that finishes late never reaches a
// window that is gone. Copies share one state: give workers a copy.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace tidewell {

class UiPoster {
public:
    explicit UiPoster(QObject* receiver);

    // Any thread. Never blocks on the UI thread.
    void post(std::function<void()> closure) const;
    // UI thread, during shutdown: from now on posts are dropped, and closures already
    // queued but not yet run are skipped too.
    void close();
    bool is_closed() const;

private:
    struct Shared {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Shared> _shared;
};

}  // namespace tidewell
