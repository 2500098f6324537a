// The time seam: every pause of the link and of the workers goes through a Clock, so tests
// can run a whole paced snapshot in no real time and assert its pacing exactly.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tidewell {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds; only differences mean anything.
    virtual double now() const = 0;
    virtual void sleep(double seconds) = 0;
    // Sleeps up to `seconds` but wakes early once `keep_running` reads false, so a worker
    // told to stop is not held by its pause. Returns the flag's value on waking.
    virtual bool sleep_while(double seconds, const std::atomic<bool>& keep_running) = 0;
};

// The real steady clock.
std::shared_ptr<Clock> steady_clock();

// A clock for tests: sleeping advances its time at once and is recorded. Thread-safe;
// with several threads sleeping, time is the sum of all their sleeps.
class VirtualClock : public Clock {
public:
    double now() const override;
    void sleep(double seconds) override;
    bool sleep_while(double seconds, const std::atomic<bool>& keep_running) override;

    void advance(double seconds);
    std::vector<double> sleeps() const;  // every sleep so far, in order
    void clear_sleeps();

private:
    mutable std::mutex _mutex;
    double _now = 1000.0;
    std::vector<double> _sleeps;
};

}  // namespace tidewell
