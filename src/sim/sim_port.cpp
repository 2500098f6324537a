#include "sim/sim_port.h"

#include <algorithm>

#include "cat/errors.h"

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
    _incoming.erase(_incoming.begin(), _incoming.upper_bound(_clock->now()));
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
    for (auto& emission : _radio->handle(bytes)) {
        // Emplacing at an equal key keeps insertion order, so doubled or split replies
        // arrive in the order the radio sent them.
        _incoming.emplace(sent_at + emission.delay, std::move(emission.bytes));
    }
}

std::string SimPort::read_available() {
    std::lock_guard<std::mutex> guard(_mutex);
    _check_usable("read");
    const auto arrived = _incoming.upper_bound(_clock->now());
    std::string out;
    for (auto it = _incoming.begin(); it != arrived; ++it) out += it->second;
    _incoming.erase(_incoming.begin(), arrived);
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
