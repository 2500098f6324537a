#include "cat/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tidewell {

namespace {

class SteadyClock : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    void sleep(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    bool sleep_while(double seconds, const std::atomic<bool>& keep_running) override {
        // Short slices keep a stop request answered within about 10 ms without needing
        // every flag to carry its own condition variable.
        constexpr double slice = 0.01;
        const double until = now() + seconds;
        while (keep_running.load()) {
            const double left = until - now();
            if (left <= 0) break;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, slice)));
        }
        return keep_running.load();
    }
};

}  // namespace

std::shared_ptr<Clock> steady_clock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

double VirtualClock::now() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _now;
}

void VirtualClock::sleep(double seconds) {
    std::lock_guard<std::mutex> guard(_mutex);
    _sleeps.push_back(seconds);
    if (seconds > 0) _now += seconds;
}

bool VirtualClock::sleep_while(double seconds, const std::atomic<bool>& keep_running) {
    if (!keep_running.load()) return false;
    sleep(seconds);
    // Let other threads run, so a worker in a loop of virtual sleeps cannot starve them.
    std::this_thread::yield();
    return keep_running.load();
}

void VirtualClock::advance(double seconds) {
    std::lock_guard<std::mutex> guard(_mutex);
    _now += seconds;
}

std::vector<double> VirtualClock::sleeps() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _sleeps;
}

void VirtualClock::clear_sleeps() {
    std::lock_guard<std::mutex> guard(_mutex);
    _sleeps.clear();
}

}  // namespace tidewell
