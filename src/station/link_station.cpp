// The station's thread, its work and its shutdown. The poll cycle is in poll_cycle.cpp.
#include "station/link_station.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tidewell {

namespace {

// Set on a station's thread while it runs a work item.
thread_local std::optional<WorkClass> running_class;

}  // namespace

std::optional<WorkClass> LinkStation::current_work_class() {
    return running_class;
}

LinkStation::LinkStation(std::unique_ptr<YaesuCAT> link)
    : _link(std::move(link)), _clock(_link->clock()) {
    if (_link->is_connected()) _board.link_up();  // handed over open
    _thread = std::thread([this] { _run(); });
}

LinkStation::~LinkStation() {
    stop();
}

void LinkStation::submit(WorkClass work_class, Work work, Completion done, RecordPatch patch) {
    WorkItem item{work_class, std::move(work), std::move(done), std::move(patch), _clock.now()};
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (!_stopping.load()) {
            _queue.push(std::move(item));
            _quiet.store(false);
            _wake.notify_one();
            return;
        }
    }
    _fail_stopped(item);
}

void LinkStation::run_and_wait(WorkClass work_class, Work work, RecordPatch patch) {
    if (std::this_thread::get_id() == _thread_id.load()) {
        throw std::logic_error("run_and_wait on the station thread would wait for itself");
    }
    // Shared: the completion may still be returning from set_value when the waiter wakes.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> result = finished->get_future();
    submit(
        work_class, std::move(work),
        [finished](const WorkOutcome& outcome) {
            if (outcome.error) {
                finished->set_exception(outcome.error);
            } else {
                finished->set_value();
            }
        },
        std::move(patch));
    result.get();
}

void LinkStation::unkey(Completion done) {
    RecordPatch patch;
    patch.mox = false;
    submit(WorkClass::Urgent, [](YaesuCAT& link) { link.set_mox(false); }, std::move(done),
           std::move(patch));
}

double LinkStation::longest_wait_s() const {
    std::optional<double> oldest;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        oldest = _queue.oldest_submitted_at();
    }
    return oldest ? _clock.now() - *oldest : 0.0;
}

void LinkStation::connect(std::string port, int baud, bool rts, Completion done,
                          Work once_open) {
    submit(
        WorkClass::Operator,
        [this, port = std::move(port), baud, rts, once_open = std::move(once_open)](
            YaesuCAT& link) {
            ++_link_generation;
            try {
                link.connect(port, baud, rts);
            } catch (...) {
                _board.link_down();
                throw;
            }
            if (!link.is_connected()) {
                _board.link_down();
                return;
            }
            _board.link_up();
            if (once_open) once_open(link);
        },
        std::move(done));
}

void LinkStation::disconnect(Completion done) {
    submit(
        WorkClass::Operator,
        [this](YaesuCAT& link) {
            _polling.store(false);
            ++_link_generation;
            link.disconnect();
            _board.link_down();
        },
        std::move(done));
}

void LinkStation::start_polling() {
    std::lock_guard<std::mutex> guard(_mutex);
    _polling.store(true);
    _quiet.store(false);
    _wake.notify_one();
}

void LinkStation::stop_polling() {
    std::lock_guard<std::mutex> guard(_mutex);
    _polling.store(false);
    _quiet.store(false);
    _wake.notify_one();
}

void LinkStation::set_link_lost_listener(LinkLostListener listener) {
    std::lock_guard<std::mutex> guard(_mutex);
    _listener = std::move(listener);
}

void LinkStation::stop(Work unkey_first) {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (unkey_first && !_stopping.load()) {
            WorkItem item{WorkClass::Urgent, std::move(unkey_first), {}, {}, _clock.now()};
            item.patch.mox = false;
            // Ahead of the urgent work already waiting: closing must unkey first.
            std::vector<WorkItem> urgent = _queue.take_class(WorkClass::Urgent);
            _queue.push(std::move(item));
            for (WorkItem& waiting : urgent) _queue.push(std::move(waiting));
        }
        _stopping.store(true);
        _quiet.store(false);
        _wake.notify_one();
    }
    if (std::this_thread::get_id() == _thread_id.load()) return;  // joined by the owner
    std::lock_guard<std::mutex> join(_join_mutex);
    if (_thread.joinable()) _thread.join();
}

// The station's loop: work first, highest class first; polls only when none is waiting.
void LinkStation::_run() {
    _thread_id.store(std::this_thread::get_id());
    while (!_stopping.load()) {
        std::optional<WorkItem> item;
        const WorkClass lowest = _lowest_class_now();
        {
            std::unique_lock<std::mutex> held(_mutex);
            item = _queue.pop(lowest);
            if (!item && !_polling.load()) {
                _wake.wait(held, [this] {
                    return _stopping.load() || _polling.load() || !_queue.empty();
                });
                continue;
            }
        }
        if (item) {
            _run_item(*item);
        } else {
            _poll_step();
        }
    }
    _finish();
}

void LinkStation::_finish() {
    std::vector<WorkItem> urgent;
    std::vector<WorkItem> rest;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        urgent = _queue.take_class(WorkClass::Urgent);
        while (auto item = _queue.pop()) rest.push_back(std::move(*item));
    }
    // Unkeying still goes out: a radio left transmitting is worse than a slow close.
    for (WorkItem& item : urgent) _run_item(item);
    for (WorkItem& item : rest) _fail_stopped(item);
}

void LinkStation::publish_snapshot(const Snapshot& snap) { _board.take_snapshot(snap); }

std::uint64_t LinkStation::lay_write(const RecordPatch& patch) {
    return patch.empty() ? 0 : _board.take_write(patch, _clock.now());
}

void LinkStation::_run_item(WorkItem& item) {
    WorkOutcome outcome;
    const double started = _clock.now();
    outcome.waited_s = started - item.submitted_at;
    // A work item may run inside a snapshot's read boundary: the snapshot's own reads
    // around it are polls again.
    const std::optional<WorkClass> outer = running_class;
    running_class = item.work_class;
    if (item.work_class == WorkClass::Operator) ++_operator_units;
    try {
        item.work(*_link);
        if (!item.patch.empty()) outcome.sequence = _board.take_write(item.patch, _clock.now());
    } catch (...) {
        outcome.error = std::current_exception();
    }
    running_class = outer;
    outcome.took_s = _clock.now() - started;
    if (!item.done) return;
    try {
        item.done(outcome);
    } catch (...) {
        // A completion's own failure is its caller's; the station carries on.
    }
}

void LinkStation::_fail_stopped(WorkItem& item) const {
    if (!item.done) return;
    WorkOutcome outcome;
    outcome.error = std::make_exception_ptr(StationStoppedError());
    try {
        item.done(outcome);
    } catch (...) {
    }
}

// Arms the poll pause: true when nothing has asked the station to stay awake. Cleared
// flags are set again under the mutex, so a submit that follows is seen by the pause.
bool LinkStation::_quiet_now() {
    std::lock_guard<std::mutex> guard(_mutex);
    _quiet.store(true);
    return _queue.empty() && !_stopping.load() && _polling.load();
}

}  // namespace tidewell
