// The nudge sender on its own, over a one-thread runner like the station's: whatever the
// timing of the presses, the last value is the last one written, at most one unit waits,
// and shutdown neither hangs nor sends stale values, also when the runner drops units.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "controls/nudge_sender.h"

namespace tidewell::testing {
namespace {

// A radio write that can be held until the test lets it go.
struct GatedWrites {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    std::vector<std::int64_t> written;
    std::vector<std::string> vfos;

    void write(std::int64_t hz, const std::string& vfo) {
        std::unique_lock lock(mutex);
        written.push_back(hz);
        vfos.push_back(vfo);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void set_open(bool value) {
        std::lock_guard lock(mutex);
        open = value;
        changed.notify_all();
    }
    void wait_written(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return written.size() >= count; });
    }
};

// Runs scheduled units one at a time on its own thread, as the station does; once
// stopped it drops what waits, still calling each `done`.
class SerialRunner {
  public:
    SerialRunner() : _thread([this] { _run(); }) {}
    ~SerialRunner() {
        stop();
        _thread.join();
    }
    NudgeSender::Schedule schedule() {
        return [this](std::function<void()> unit, std::function<void()> done) {
            std::unique_lock lock(_mutex);
            if (_stopping) {
                lock.unlock();
                done();
                return;
            }
            _units.push_back({std::move(unit), std::move(done)});
            ++scheduled;
            _wake.notify_all();
        };
    }
    void stop() {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_all();
    }
    std::atomic<int> scheduled{0};

  private:
    struct Unit {
        std::function<void()> run, done;
    };
    void _run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_units.empty(); });
            if (_units.empty()) return;
            Unit unit = std::move(_units.front());
            _units.pop_front();
            const bool run = !_stopping;
            lock.unlock();
            if (run) unit.run();
            unit.done();
            lock.lock();
        }
    }
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Unit> _units;
    bool _stopping = false;
    std::thread _thread;  // last: starts once the rest is ready
};

void wait_idle(const NudgeSender& sender) {
    while (!sender.idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(NudgeSender, PressesDuringASlowWriteCollapseIntoTheLastOne) {
    GatedWrites radio;
    radio.set_open(false);
    SerialRunner runner;
    NudgeSender sender(runner.schedule(),
                       [&](std::int64_t hz, const std::string& vfo, std::uint64_t) { radio.write(hz, vfo); },
                       [](const std::string&, std::uint64_t) {});
    sender.submit(100, "A");
    radio.wait_written(1);  // the first write is under way and held
    for (int hz = 101; hz <= 200; ++hz) sender.submit(hz, hz % 2 ? "A" : "B");
    radio.set_open(true);
    wait_idle(sender);

    EXPECT_EQ(radio.written, (std::vector<std::int64_t>{100, 200}));
    EXPECT_EQ(radio.vfos, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(sender.last_sent(), 101u);  // the sequence number of the 200 Hz press
    // One unit for the first press and one waiting for all the others.
    EXPECT_EQ(runner.scheduled.load(), 2);
}

TEST(NudgeSender, ManyPressesFromAnotherThreadEndOnTheLastValue) {
    std::mutex mutex;
    std::vector<std::int64_t> written;
    SerialRunner runner;
    NudgeSender sender(
        runner.schedule(),
        [&](std::int64_t hz, const std::string&, std::uint64_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard lock(mutex);
            written.push_back(hz);
        },
        [](const std::string&, std::uint64_t) {});
    for (int hz = 1; hz <= 2000; ++hz) sender.submit(hz, "A");
    wait_idle(sender);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 2000);
    for (std::size_t i = 1; i < written.size(); ++i) EXPECT_LT(written[i - 1], written[i]);
}

TEST(NudgeSender, FailuresAreReportedAndTheSenderGoesOn) {
    std::vector<std::string> errors;
    std::vector<std::int64_t> written;
    SerialRunner runner;
    NudgeSender sender(
        runner.schedule(),
        [&](std::int64_t hz, const std::string&, std::uint64_t) {
            if (hz == 1) throw std::runtime_error("Radio is not connected.");
            written.push_back(hz);
        },
        [&](const std::string& error, std::uint64_t) { errors.push_back(error); });
    sender.submit(1, "A");
    wait_idle(sender);
    sender.submit(2, "A");
    wait_idle(sender);
    EXPECT_EQ(errors, std::vector<std::string>{"Radio is not connected."});
    EXPECT_EQ(written, std::vector<std::int64_t>{2});
}

TEST(NudgeSender, StopDropsTheWaitingValueAndRefusesNewOnes) {
    GatedWrites radio;
    radio.set_open(false);
    SerialRunner runner;
    NudgeSender sender(runner.schedule(),
                       [&](std::int64_t hz, const std::string& vfo, std::uint64_t) { radio.write(hz, vfo); },
                       [](const std::string&, std::uint64_t) {});
    sender.submit(1, "A");
    radio.wait_written(1);
    sender.submit(2, "A");  // waiting behind the held write
    sender.stop();
    EXPECT_EQ(sender.submit(3, "A"), 0u);
    radio.set_open(true);
    sender.join();
    EXPECT_EQ(radio.written, std::vector<std::int64_t>{1});
}

TEST(NudgeSender, DiscardDropsOnlyTheWaitingValue) {
    GatedWrites radio;
    radio.set_open(false);
    SerialRunner runner;
    NudgeSender sender(runner.schedule(),
                       [&](std::int64_t hz, const std::string& vfo, std::uint64_t) { radio.write(hz, vfo); },
                       [](const std::string&, std::uint64_t) {});
    sender.submit(1, "A");
    radio.wait_written(1);
    sender.submit(2, "A");
    sender.discard_pending();
    radio.set_open(true);
    wait_idle(sender);
    EXPECT_EQ(radio.written, std::vector<std::int64_t>{1});
}

TEST(NudgeSender, UnitsTheRunnerDropsNeitherHangShutdownNorStrandAValue) {
    GatedWrites radio;
    radio.set_open(false);
    SerialRunner runner;
    NudgeSender sender(runner.schedule(),
                       [&](std::int64_t hz, const std::string& vfo, std::uint64_t) { radio.write(hz, vfo); },
                       [](const std::string&, std::uint64_t) {});
    sender.submit(1, "A");
    radio.wait_written(1);
    sender.submit(2, "A");  // its unit waits behind the held write...
    runner.stop();          // ...and is dropped: the runner stops before it runs
    radio.set_open(true);
    sender.join();
    EXPECT_TRUE(sender.idle());
    EXPECT_EQ(radio.written, std::vector<std::int64_t>{1});
}

}  // namespace
}  // namespace tidewell::testing
