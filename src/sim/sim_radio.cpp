#include "sim/sim_radio.h"

#include <utility>

namespace tidewell {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

void append(std::vector<Emission>& out, std::vector<Emission> more) {
    for (auto& emission : more) out.push_back(std::move(emission));
}

}  // namespace

SimRadio::SimRadio(std::uint64_t seed) : _receiver(seed) {
    _remember_band(VFO_A);
    _remember_band(VFO_B);
}

std::vector<Emission> SimRadio::handle(std::string_view bytes, std::vector<Exchange>* served) {
    std::lock_guard<std::mutex> guard(_mutex);
    std::vector<Emission> out;
    if (!_plugged) return out;  // nothing reaches an unplugged radio

    _pending.append(bytes);
    std::size_t end;
    while ((end = _pending.find(';')) != std::string::npos) {
        const std::string command(trimmed(std::string_view(_pending).substr(0, end)));
        _pending.erase(0, end + 1);
        if (command.empty()) continue;
        _received.push_back(command + ";");
        if (_received.size() > MAX_RECEIVED) _received.pop_front();
        // Switched off, the radio only notices being switched on again; a silent one
        // takes nothing in at all.
        if (_faults.silent || !_state.powered) {
            if (!_faults.silent && command == "PS1") _state.powered = true;
            if (served) served->push_back({command + ";", ""});
            continue;
        }
        const std::string reply = _faults.refuses(command) ? "?;" : _execute(command);
        if (served) served->push_back({command + ";", reply});
        append(out, shape_reply(_faults, reply));
    }
    if (_pending.size() > MAX_PENDING) {
        const bool answers = _state.powered && !_faults.silent;
        if (served) served->push_back({_pending, answers ? "?;" : ""});
        _pending.clear();
        if (answers) append(out, shape_reply(_faults, "?;"));
    }
    return out;
}

std::string SimRadio::reply_to(std::string_view bytes) {
    std::string joined;
    for (const auto& emission : handle(bytes)) joined += emission.bytes;
    return joined;
}

std::vector<std::string> SimRadio::received() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return {_received.begin(), _received.end()};
}

void SimRadio::clear_received() {
    std::lock_guard<std::mutex> guard(_mutex);
    _received.clear();
}

SimState SimRadio::state() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _state;
}

int SimRadio::s_meter() {
    std::lock_guard<std::mutex> guard(_mutex);
    return _receiver.s_meter_raw(_state.hz[_state.active]);
}

void SimRadio::power_on() {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.powered = true;
}

void SimRadio::power_off() {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.powered = false;
    _state.mox = false;
    _state.ptt = false;
    _pending.clear();
}

void SimRadio::set_mox(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.mox = on;
}

void SimRadio::set_ptt(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.ptt = on;
}

void SimRadio::set_jitter(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _receiver.set_jitter(on);
}

void SimRadio::reseed(std::uint64_t seed) {
    std::lock_guard<std::mutex> guard(_mutex);
    _receiver.reseed(seed);
}

void SimRadio::set_stations(std::vector<Station> stations) {
    std::lock_guard<std::mutex> guard(_mutex);
    _receiver.set_stations(std::move(stations));
}

std::vector<Station> SimRadio::stations() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _receiver.stations();
}

Faults SimRadio::faults() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _faults;
}

void SimRadio::set_faults(Faults faults) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults = std::move(faults);
}

void SimRadio::set_silent(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.silent = on;
}

void SimRadio::set_error_all(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.error_all = on;
}

void SimRadio::add_error_command(std::string prefix) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.error_commands.push_back(std::move(prefix));
}

void SimRadio::clear_error_commands() {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.error_commands.clear();
}

void SimRadio::set_stray(std::string before, std::string after) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.stray_before = std::move(before);
    _faults.stray_after = std::move(after);
}

void SimRadio::set_split_ms(int ms) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.split_ms = ms > 0 ? ms : 0;
}

void SimRadio::set_doubled(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.doubled = on;
}

void SimRadio::set_late_ms(int ms) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.late_ms = ms > 0 ? ms : 0;
}

void SimRadio::refuse_writes(int count) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.refused_writes = count > 0 ? count : 0;
}

void SimRadio::set_rm6_zero(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.rm6_zero = on;
}

bool SimRadio::take_refused_write() {
    std::lock_guard<std::mutex> guard(_mutex);
    if (_faults.refused_writes <= 0) return false;
    --_faults.refused_writes;
    return true;
}

void SimRadio::hang_up() {
    std::lock_guard<std::mutex> guard(_mutex);
    _plugged = false;
    _pending.clear();
}

void SimRadio::come_back() {
    std::lock_guard<std::mutex> guard(_mutex);
    if (_plugged) return;
    _plugged = true;
    ++_generation;
}

bool SimRadio::plugged() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _plugged;
}

std::uint64_t SimRadio::plug_generation() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _generation;
}

}  // namespace tidewell
