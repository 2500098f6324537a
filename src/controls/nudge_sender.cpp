#include "controls/nudge_sender.h"

#include <exception>
#include <utility>

namespace tidewell {

NudgeSender::NudgeSender(Send send, Report report)
    : _send(std::move(send)), _report(std::move(report)) {}

NudgeSender::~NudgeSender() {
    stop();
    join();
}

std::uint64_t NudgeSender::submit(std::int64_t hz, const std::string& vfo) {
    std::lock_guard lock(_mutex);
    if (_stopping) return 0;
    if (!_thread.joinable()) _thread = std::thread([this] { _run(); });
    _pending = Job{hz, vfo, ++_next_seq};
    _wake.notify_all();
    return _next_seq;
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
    _wake.notify_all();
}

void NudgeSender::join() {
    // Only the owner's thread calls join, never the sender itself.
    if (_thread.joinable()) _thread.join();
}

void NudgeSender::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || _pending.has_value(); });
        if (_stopping) return;
        Job job = std::move(*_pending);
        _pending.reset();
        _sending = true;
        lock.unlock();

        std::string error;
        try {
            _send(job.hz, job.vfo);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) _report(error);

        lock.lock();
        _sending = false;
        _last_sent = job.seq;
    }
}

}  // namespace tidewell
