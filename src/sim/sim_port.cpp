#include "sim/sim_port.h"

#include <algorithm>

#include "radio/errors.h"

namespace tidewell {

SimPort::SimPort(std::shared_ptr<SimRadio> radio, std::shared_ptr<Clock> clock)
    : _radio(std::move(radio)), _clock(std::move(clock)), _generation(_radio->plug_generation()) {}

void SimPort::_check_usable(const char* what) const {
    if (!_open.load()) throw SerialError("Port is not open");
    if (!_radio->plugged() || _radio->plug_generation() != _generation) {
        throw SerialError(std::string(what) + " failed: the device has hung up");
    }
}

void SimPort::set_rts(bool /*asserted*/) {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("RTS");
}

void SimPort::discard_input() {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("discard");
    // Only what has arrived can be dropped; bytes the radio sends later still come.
    _take();
}

void SimPort::discard_output() {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("discard");
}

void SimPort::write_and_drain(std::string_view bytes) {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("write");
    if (_radio->take_refused_write())
        throw PermissionDeniedError("write failed: Permission denied");
    const double sent_at = _clock->now();
    std::vector<Piece> sent;
    for (auto& emission : _radio->handle(bytes, nullptr, sent_at)) {
        Piece piece{sent_at + emission.delay, _next_id++, std::move(emission.bytes), 0, 0};
        if (emission.after_a_read && !sent.empty()) {
            sent.back().follower = piece.id;
            piece.ready_from = NEVER;
        }
        sent.push_back(std::move(piece));
    }
    for (auto& piece : sent) _queue(std::move(piece));
}

void SimPort::_queue(Piece piece) {
    // After every piece due no later, so doubled or split replies arrive in the order the
    // radio sent them.
    const auto at =
        std::upper_bound(_incoming.begin(), _incoming.end(), piece.due,
                         [](double due, const Piece& other) { return due < other.due; });
    _incoming.insert(at, std::move(piece));
}

std::string SimPort::read_available() {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("read");
    return _take();
}

std::string SimPort::_take() {
    const std::uint64_t take = ++_takes;
    const double now = _clock->now();
    // What the radio sent by itself meanwhile (auto information) is on the line by now,
    // among the replies by the moment it went out.
    for (auto& emission : _radio->take_due(now)) {
        _queue({now + emission.delay, _next_id++, std::move(emission.bytes), 0, 0});
    }
    std::string out;
    std::vector<std::uint64_t> released;
    auto kept = _incoming.begin();
    for (auto it = _incoming.begin(); it != _incoming.end(); ++it) {
        if (it->due <= now && it->ready_from <= take) {
            out += it->bytes;
            if (it->follower != 0) released.push_back(it->follower);
        } else {
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    _incoming.erase(kept, _incoming.end());
    // The rest of a split reply comes with the very next take, whatever the clock says.
    // Tied to the clock instead, a reader held up by a loaded machine would sometimes find
    // it already there when the next command discards late answers, and sometimes only
    // after, glued to that command's own reply, where "0;" behind "FA0072" reads as a
    // plausible frequency: the fault would then hide itself at random.
    for (auto& piece : _incoming) {
        if (std::find(released.begin(), released.end(), piece.id) != released.end()) {
            piece.ready_from = take + 1;
            piece.due = std::min(piece.due, now);
        }
    }
    return out;
}

void SimPort::close() noexcept {
    std::lock_guard<std::mutex> guard(_mutex);
    _open.store(false);
    _incoming.clear();
}

PortOpener sim_port_opener(std::shared_ptr<SimRadio> radio, std::shared_ptr<Clock> clock,
                           std::vector<std::string> absent_names) {
    return [radio, clock, absent = std::move(absent_names)](
               const std::string& name, int /*baud*/) -> std::unique_ptr<SerialPort> {
        const bool missing = std::find(absent.begin(), absent.end(), name) != absent.end();
        if (missing || !radio->plugged()) {
            throw SerialError("could not open port " + name + ": No such file or directory");
        }
        return std::make_unique<SimPort>(radio, clock);
    };
}

}  // namespace tidewell
