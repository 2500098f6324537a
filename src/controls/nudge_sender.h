// Sends nudged frequencies to the radio as units of the radio's own work queue. Presses can
// come faster than the radio takes frequencies; only the newest waiting value is kept and
// at most one unit waits for it, so whatever the timing, the value of the last press is
// the last one written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tidewell {

class NudgeSender {
  public:
    // Runs inside a unit: writes `hz` to VFO "A" or "B", throwing on failure. `seq` is the
    // number submit() gave the value.
    using Send = std::function<void(std::int64_t hz, const std::string& vfo, std::uint64_t seq)>;
    // Runs inside a unit with the failure text and the value's number; must only hand
    // them on (post).
    using Report = std::function<void(const std::string& error, std::uint64_t seq)>;
    // Hands `unit` to whoever runs the radio's work, one unit at a time. `done` must be
    // called exactly once, on that runner's thread, after the unit ran or once it is
    // sure never to run (the runner stopped).
    using Schedule =
        std::function<void(std::function<void()> unit, std::function<void()> done)>;

    NudgeSender(Schedule schedule, Send send, Report report);
    ~NudgeSender();  // stops and joins
    NudgeSender(const NudgeSender&) = delete;
    NudgeSender& operator=(const NudgeSender&) = delete;

    // Replaces any value still waiting, and schedules a unit unless one already waits.
    // Returns the value's sequence number (0 once stopped: nothing is queued then).
    std::uint64_t submit(std::int64_t hz, const std::string& vfo);
    // Drops the waiting value, if any (a send under way finishes).
    void discard_pending();
    // Nothing waiting and nothing being sent.
    bool idle() const;
    // Sequence number of the last value handed to Send (0 before any).
    std::uint64_t last_sent() const;

    // Shutdown: stop takes no new values and drops the waiting one; join waits until
    // every scheduled unit is done (run, or dropped by its runner). Both are safe to call
    // more than once; join never on the runner's thread.
    void stop();
    void join();

  private:
    struct Job {
        std::int64_t hz;
        std::string vfo;
        std::uint64_t seq;
    };
    void _run_unit();
    void _unit_done();

    Schedule _schedule;
    Send _send;
    Report _report;
    mutable std::mutex _mutex;
    std::condition_variable _all_done;
    std::optional<Job> _pending;
    std::uint64_t _next_seq = 0;
    std::uint64_t _last_sent = 0;
    bool _unit_waiting = false;  // a scheduled unit has not started yet
    int _units_out = 0;          // scheduled units whose done has not come
    bool _sending = false;
    bool _stopping = false;
};

}  // namespace tidewell
