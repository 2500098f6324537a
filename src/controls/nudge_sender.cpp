#include "controls/nudge_sender.h"

#include <exception>
#include <utility>

namespace tidewell {

NudgeSender::NudgeSender(Schedule schedule, Send send, Report report)
    : _schedule(std::move(schedule)), _send(std::move(send)), _report(std::move(report)) {}

NudgeSender::~NudgeSender() {
    stop();
    join();
}

std::uint64_t NudgeSender::submit(std::int64_t hz, const std::string& vfo) {
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return 0;
        seq = ++_next_seq;
        _pending = Job{hz, vfo, seq};
        // The unit already waiting will take this value when it runs.
        if (_unit_waiting) return seq;
        _unit_waiting = true;
        ++_units_out;
    }
    _schedule([this] { _run_unit(); }, [this] { _unit_done(); });
    return seq;
}

void NudgeSender::_run_unit() {
    Job job;
    {
        std::lock_guard lock(_mutex);
        _unit_waiting = false;  // a press from now on needs a unit of its own
        if (_stopping || !_pending) return;
        job = std::move(*_pending);
        _pending.reset();
        _sending = true;
    }
    std::string error;
    try {
        _send(job.hz, job.vfo, job.seq);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) _report(error, job.seq);
    std::lock_guard lock(_mutex);
    _sending = false;
    _last_sent = job.seq;
}

void NudgeSender::_unit_done() {
    std::lock_guard lock(_mutex);
    // With no unit out, a value still waiting was for a unit its runner dropped: nothing
    // would ever send it, and the next press schedules afresh.
    if (--_units_out == 0) {
        _unit_waiting = false;
        _pending.reset();
    }
    _all_done.notify_all();
}

void NudgeSender::discard_pending() {
    std::lock_guard lock(_mutex);
    _pending.reset();
}

bool NudgeSender::idle() const {
    std::lock_guard lock(_mutex);
    return !_pending && !_sending;
}

std::uint64_t NudgeSender::last_sent() const {
    std::lock_guard lock(_mutex);
    return _last_sent;
}

void NudgeSender::stop() {
    std::lock_guard lock(_mutex);
    _stopping = true;
    _pending.reset();
}

void NudgeSender::join() {
    std::unique_lock lock(_mutex);
    _all_done.wait(lock, [this] { return _units_out == 0; });
}

}  // namespace tidewell
