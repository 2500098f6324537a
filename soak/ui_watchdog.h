// Tells whether the UI thread keeps turning: a timer on the UI thread stamps a heartbeat,
// and a thread of its own measures how old the stamp gets. A window that stays stalled far
// beyond the limit will not finish the run by itself, so the watchdog then reports and
// ends the process.
#pragma once

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tidewell::soak {

class UiWatchdog {
  public:
    // `stall_limit_s`: a gap longer than this counts as a stall. `give_up_s`: after a gap
    // this long `give_up` runs on the watchdog's thread (it must end the process).
    UiWatchdog(double stall_limit_s, double give_up_s, std::function<void(double)> give_up);
    ~UiWatchdog();
    UiWatchdog(const UiWatchdog&) = delete;
    UiWatchdog& operator=(const UiWatchdog&) = delete;

    // UI thread: starts the heartbeat and the watching thread.
    void start();
    // Stops both; the figures stay readable.
    void stop();

    double longest_gap_s() const { return _longest_gap_s.load(); }
    int stalls() const { return _stalls.load(); }

  private:
    static double now_s();
    void _watch();

    double _stall_limit_s;
    double _give_up_s;
    std::function<void(double)> _give_up;
    QTimer _heartbeat;
    std::atomic<double> _beat{0};
    std::atomic<double> _longest_gap_s{0};
    std::atomic<int> _stalls{0};

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace tidewell::soak
