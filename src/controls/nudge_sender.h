// Sends nudged frequencies to the radio from one background thread. Presses can come
// faster than the radio takes frequencies; only the newest waiting value is kept, so
// whatever the timing, the value of the last press is the last one written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tidewell {

class NudgeSender {
  public:
    // Runs on the sender thread: writes `hz` to VFO "A" or "B", throwing on failure.
    using Send = std::function<void(std::int64_t hz, const std::string& vfo)>;
    // Runs on the sender thread with the failure text; must only hand it on (post).
    using Report = std::function<void(const std::string& error)>;

    NudgeSender(Send send, Report report);
    ~NudgeSender();  // stops and joins
    NudgeSender(const NudgeSender&) = delete;
    NudgeSender& operator=(const NudgeSender&) = delete;

    // Replaces any value still waiting; starts the thread on first use. Returns the
    // value's sequence number (0 once stopped: nothing is queued then).
    std::uint64_t submit(std::int64_t hz, const std::string& vfo);
    // Drops the waiting value, if any (a send under way finishes).
    void discard_pending();
    // Nothing waiting and nothing being sent.
    bool idle() const;
    // Sequence number of the last value handed to Send (0 before any).
    std::uint64_t last_sent() const;

    // Shutdown: stop takes no new values and drops the waiting one; join waits for a
    // send under way. Both are safe to call more than once.
    void stop();
    void join();

  private:
    struct Job {
        std::int64_t hz;
        std::string vfo;
        std::uint64_t seq;
    };
    void _run();

    Send _send;
    Report _report;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<Job> _pending;
    std::uint64_t _next_seq = 0;
    std::uint64_t _last_sent = 0;
    bool _sending = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace tidewell
