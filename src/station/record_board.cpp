/*
 * Keeps what the radio last told apart from the accepted writes, and joins the two only when a
 * view is made. Each mutator changes this state under _mutex and hands the lock to _publish(),
 * which raises the sequence, makes the view, unlocks and then calls the listeners. Start times
 * decide whether a reading replaces a laid write or an earlier frequency, so they must all come
 * from the same clock.
 */
#include "station/record_board.h"

#include <algorithm>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

RadioRecord RecordBoard::current() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _view_locked();
}

RadioRecord RecordBoard::_view_locked() const {
    RadioRecord view = _told;
    for (const LaidWrite& write : _writes) write.patch.apply_to(view);
    return view;
}

std::uint64_t RecordBoard::subscribe(Listener listener) {
    std::lock_guard<std::mutex> guard(_listeners_mutex);
    const std::uint64_t id = _next_listener++;
    _listeners.emplace(id, std::move(listener));
    return id;
}

void RecordBoard::unsubscribe(std::uint64_t id) {
    // A listener that unsubscribes runs inside _publish(), where this thread already holds
    // _delivery; locking it again would deadlock. Any other thread takes the path below and waits
    // until the delivery under way is over.
    if (_delivering.load() == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> guard(_listeners_mutex);
        _listeners.erase(id);
        return;
    }
    std::lock_guard<std::mutex> delivery(_delivery);
    std::lock_guard<std::mutex> guard(_listeners_mutex);
    _listeners.erase(id);
}

std::uint64_t RecordBoard::_publish(std::unique_lock<std::mutex> held) {
    const std::uint64_t sequence = ++_told.sequence;
    const RadioRecord view = _view_locked();
    // Unlocked before the listeners run, so they can call current(). They must not call a mutator:
    // that would publish again and lock _delivery, which this thread holds.
    held.unlock();

    std::lock_guard<std::mutex> delivery(_delivery);
    _delivering.store(std::this_thread::get_id());
    // Called from a copy, so a listener may change the subscriptions during the loop; one added
    // meanwhile first hears the next publication.
    std::vector<std::pair<std::uint64_t, Listener>> listeners;
    {
        std::lock_guard<std::mutex> guard(_listeners_mutex);
        listeners.assign(_listeners.begin(), _listeners.end());
    }
    for (const auto& [id, listener] : listeners) {
        {
            // One listener may unsubscribe another from within its call.
            std::lock_guard<std::mutex> guard(_listeners_mutex);
            if (!_listeners.contains(id)) continue;
        }
        listener(view);
    }
    _delivering.store(std::thread::id{});
    return sequence;
}

std::uint64_t RecordBoard::link_up() {
    std::unique_lock<std::mutex> held(_mutex);
    RadioRecord fresh;
    // The counters run on across links, so a reader never mistakes a new link's first
    // reading for one it has already seen.
    fresh.sequence = _told.sequence;
    fresh.snapshots = _told.snapshots;
    fresh.s_meter_reads = _told.s_meter_reads;
    fresh.frequency_reads = _told.frequency_reads;
    fresh.link = LinkState::Up;
    _told = std::move(fresh);
    _writes.clear();
    // A frequency read on the old link must not be laid over the new link's first snapshot.
    _last_fast.reset();
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::link_down() {
    std::unique_lock<std::mutex> held(_mutex);
    _told.link = LinkState::Down;
    _told.link_error.clear();
    _told.has_reading = false;
    _writes.clear();
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::link_lost(const std::string& error) {
    std::unique_lock<std::mutex> held(_mutex);
    _told.link = LinkState::Lost;
    _told.link_error = error;
    // The radio's last readings and has_reading stay as they were; only the laid writes go.
    _writes.clear();
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::take_snapshot(const Snapshot& snap) {
    std::unique_lock<std::mutex> held(_mutex);
    take_snapshot_fields(_told, snap);
    // A fast read of a VFO that began after this snapshot began (at one of its read
    // boundaries, after it read the VFOs) is newer than the snapshot's own reading.
    if (_last_fast && _last_fast->started_at > snap.read_started_at) {
        (_last_fast->vfo == Vfo::B ? _told.hz_b : _told.hz_a) = _last_fast->hz;
        _told.frequency_read_started_at = _last_fast->started_at;
    }
    ++_told.snapshots;
    // A write done at 10.0 is dropped by a snapshot begun at 10.0 or later, but stays laid over
    // one begun at 9.5, whose reads may have come before it.
    std::erase_if(_writes, [&](const LaidWrite& w) { return w.done_at <= snap.read_started_at; });
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::take_s_meter(int raw) {
    std::unique_lock<std::mutex> held(_mutex);
    _told.s_meter = std::clamp(raw, 0, SM_MAX_RAW);
    ++_told.s_meter_reads;
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::take_frequency(Vfo vfo, std::int64_t hz, double read_started_at) {
    std::unique_lock<std::mutex> held(_mutex);
    (vfo == Vfo::B ? _told.hz_b : _told.hz_a) = hz;
    _last_fast = FastRead{vfo, hz, read_started_at};
    ++_told.frequency_reads;
    _told.frequency_read_started_at = read_started_at;
    for (LaidWrite& write : _writes) {
        // Only this VFO's frequency is settled by the reading: a patch with hz_a and mode_a keeps
        // mode_a after a fast read of VFO A, and goes at the next snapshot begun late enough.
        if (write.done_at <= read_started_at) write.patch.hz(vfo).reset();
    }
    std::erase_if(_writes, [](const LaidWrite& w) { return w.patch.empty(); });
    return _publish(std::move(held));
}

std::uint64_t RecordBoard::take_write(const RecordPatch& patch, double done_at) {
    std::unique_lock<std::mutex> held(_mutex);
    // An empty patch lays nothing but is still published, so the caller gets a new sequence either
    // way.
    if (!patch.empty()) _writes.push_back({patch, done_at});
    return _publish(std::move(held));
}

}  // namespace tidewell
