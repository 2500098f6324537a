/*
 * Merges two sources into the view that clients read: the last snapshot in _known and the client
 * writes in _pending. A write enters through expect(), is marked done or removed by settled(), and
 * leaves once a snapshot begun after its completion arrives. view() lays the remaining writes over
 * a copy, so _known keeps only what was read from the radio. One mutex guards it all, and the
 * clock must be the one that stamps the snapshots, as their times are compared.
 */
#include "share/station_state.h"

#include <algorithm>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

StationState::StationState(Clock& clock) : _clock(clock) {}

void StationState::link_up() {
    std::lock_guard<std::mutex> guard(_mutex);
    // Clearing _pending too means that a later settled() with an old ticket finds nothing and
    // changes nothing.
    _known.reset();
    _pending.clear();
}

void StationState::link_lost() { link_up(); }

void StationState::update_snapshot(const Snapshot& snap) {
    RadioView view;
    // Anything but "B" counts as A.
    view.active = snap.active_vfo == "B" ? 'B' : 'A';
    view.hz_a = snap.vfo_a;
    view.hz_b = snap.vfo_b;
    view.mode_a = snap.mode_a;
    view.mode_b = snap.mode_b;
    view.split = snap.split;
    view.power = static_cast<int>(snap.power);
    view.s_meter = clamp(snap.s_meter, 0, SM_MAX_RAW);
    view.mox = snap.mox;
    view.transmitting = snap.tx_active || snap.mox;
    view.tx_power = snap.tx_power;
    view.tx_alc = snap.tx_alc;
    view.tx_swr = snap.tx_swr;
    view.tx_comp = snap.tx_comp;
    view.volume_raw = static_cast<int>(snap.volume_raw);
    view.rf_gain = static_cast<int>(snap.rf_gain);
    view.sql = static_cast<int>(snap.sql);
    view.mic_gain = static_cast<int>(snap.mic_gain);
    view.radio_id = snap.radio_id;
    view.keyer_wpm = snap.keyer_wpm;

    std::lock_guard<std::mutex> guard(_mutex);
    // The keyer speed is read only every few seconds, and only by the poller: a snapshot
    // without it leaves the last reading of this link standing.
    if (!view.keyer_wpm && _known) view.keyer_wpm = _known->keyer_wpm;
    _known = std::move(view);
    // A write done at 10.0 survives a snapshot begun at 9.8, which may predate it, and goes with
    // one begun at 10.0 or later. Unsettled writes stay.
    std::erase_if(_pending, [&](const Pending& p) {
        return p.done_at && *p.done_at <= snap.read_started_at;
    });
    _expire_locked(_clock.now());
}

void StationState::update_s_meter(int raw) {
    std::lock_guard<std::mutex> guard(_mutex);
    if (_known) _known->s_meter = clamp(raw, 0, SM_MAX_RAW);
}

std::optional<RadioView> StationState::view() const {
    const double now = _clock.now();
    std::lock_guard<std::mutex> guard(_mutex);
    if (!_known) return std::nullopt;
    RadioView view = *_known;
    // Applied oldest first, so of two writes to the same field the later one shows.
    for (const Pending& p : _pending) {
        // This method is const and cannot erase, so it skips expired writes: one accepted at 100.0
        // shows at 129.9 but not at 130.0.
        if (now - p.accepted_at < kPendingLimitS) apply(view, p.write);
    }
    return view;
}

std::uint64_t StationState::expect(const RadioWrite& write) {
    std::lock_guard<std::mutex> guard(_mutex);
    const std::uint64_t ticket = _next_ticket++;
    _pending.push_back({ticket, write, _clock.now(), std::nullopt});
    return ticket;
}

void StationState::settled(std::uint64_t ticket, bool ok) {
    const double now = _clock.now();
    std::lock_guard<std::mutex> guard(_mutex);
    for (auto it = _pending.begin(); it != _pending.end(); ++it) {
        if (it->ticket != ticket) continue;
        if (ok) {
            // The entry stays after success, because _known still holds the old value until the
            // next fitting snapshot.
            it->done_at = now;
        } else {
            // Erasing invalidates the iterator, so the loop must end right after it.
            _pending.erase(it);
        }
        return;
    }
}

void StationState::apply(RadioView& view, const RadioWrite& write) {
    switch (write.kind) {
        case RadioWrite::Kind::Frequency:
            (write.vfo == 'B' ? view.hz_b : view.hz_a) = write.hz;
            break;
        case RadioWrite::Kind::Mode:
            (write.vfo == 'B' ? view.mode_b : view.mode_a) = write.mode;
            break;
        case RadioWrite::Kind::ActiveVfo:
            view.active = write.vfo;
            break;
        case RadioWrite::Kind::Split:
            view.split = write.on;
            break;
        case RadioWrite::Kind::Power:
            view.power = write.power;
            break;
        case RadioWrite::Kind::Ptt:
            view.mox = write.on;
            view.transmitting = write.on;
            break;
    }
}

void StationState::_expire_locked(double now) {
    std::erase_if(_pending, [&](const Pending& p) { return now - p.accepted_at >= kPendingLimitS; });
}

}  // namespace tidewell
