/*
 * Plays the radio's end of a CAT line. Incoming bytes gather in a buffer, are cut into commands at
 * each ";" and run against the state, and the replies are bent by faults and habits before they go
 * out as emissions. Auto-information lines wait in a queue sorted by due time until they are
 * collected or meet a reply. Time comes from the callers: the overloads taking `now` move the
 * clock on and land a band recall that is due, while the others go by the last time seen. One
 * mutex guards all of it; the underscored helpers do not lock, so they must be called with it
 * held.
 */
#include "sim/sim_radio.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "radio/radio_tables.h"

namespace tidewell {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Drops blanks at the ends only, so "\r\nFA" is taken as "FA" while blanks inside a command stay.
// The result is a view into the caller's text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

void append(std::vector<Emission>& out, std::vector<Emission> more) {
    for (auto& emission : more) out.push_back(std::move(emission));
}

}  // namespace

// `seed` goes to the receiver alone; the habit generator starts from the default Habits seed until
// set_habits gives it another.
SimRadio::SimRadio(std::uint64_t seed) : _receiver(seed), _habit_rng(Habits{}.seed) {
    _remember_band(VFO_A);
    _remember_band(VFO_B);
}

std::vector<Emission> SimRadio::handle(std::string_view bytes, std::vector<Exchange>* served,
                                       double now) {
    std::lock_guard<std::mutex> guard(_mutex);
    // A recall already due lands before the new commands run, so they see and change the recalled
    // tuning.
    _advance(now);
    return _handle(bytes, served);
}

// Without a time the clock stands still: a pending recall does not land here, however much real
// time has passed.
std::vector<Emission> SimRadio::handle(std::string_view bytes, std::vector<Exchange>* served) {
    std::lock_guard<std::mutex> guard(_mutex);
    return _handle(bytes, served);
}

std::vector<Emission> SimRadio::_handle(std::string_view bytes, std::vector<Exchange>* served) {
    if (!_plugged) return {};  // nothing reaches an unplugged radio

    // Lines that fell due before these bytes came went out before them.
    std::vector<Emission> out = _take_lines_due(_now);
    _pending.append(bytes);
    std::size_t end;
    while ((end = _pending.find(';')) != std::string::npos) {
        // A copy, not a view, because the erase below changes the buffer it was cut from.
        const std::string command(trimmed(std::string_view(_pending).substr(0, end)));
        _pending.erase(0, end + 1);
        if (command.empty()) continue;
        _received.push_back(command + ";");
        if (_received.size() > MAX_RECEIVED) _received.pop_front();
        // Switched off, the radio only notices being switched on again; a silent one
        // takes nothing in at all.
        if (_faults.silent || !_state.powered) {
            // "PS1" restores power without any reply. Other commands sent to a radio that is off
            // are still logged, with an empty answer.
            if (!_faults.silent && command == "PS1") _state.powered = true;
            if (served) served->push_back({command + ";", ""});
            continue;
        }
        // Taken before the command runs, as _report_changes finds out what moved by comparing
        // against it.
        const Tuning before = _tuning();
        // A refused command does not reach _execute, so it changes nothing and the comparison
        // below finds no difference.
        std::string reply = _faults.refuses(command) ? "?;" : _execute(command);
        _report_changes(before, _now);
        if (!_state.powered) {
            // Switched off by this command: what it had still to do dies with it.
            _unsolicited.clear();
            _recall.reset();
        }
        // Any value is a read's answer; sets answer nothing and refusals "?;".
        const bool read = !reply.empty() && reply != "?;";
        if (read && _chance(_habits.refuse_read_percent)) reply = "?;";
        // Records the plain answer, before doubling, stray bytes, splitting or lateness are
        // applied to it.
        if (served) served->push_back({command + ";", reply});
        std::vector<Emission> shaped = shape_reply(_faults, reply);
        // An empty reply makes no draw, so sets do not shift the sequence of random choices.
        if (!shaped.empty() && _chance(_habits.late_reply_percent)) {
            // Both halves of a split reply move by the same 0.3 s, which keeps the gap between
            // them.
            for (auto& emission : shaped) emission.delay += Habits::LATE_REPLY_MS / 1000.0;
        }
        // Done after shaping, since the time a reply holds the line depends on its final delays
        // and length.
        _meet(shaped);
        append(out, std::move(shaped));
    }
    // The loop has used up every ";", so what is left is one unfinished command. Past the limit it
    // is thrown away whole and refused once, which keeps the buffer from growing without end.
    if (_pending.size() > MAX_PENDING) {
        const bool answers = _state.powered && !_faults.silent;
        if (served) served->push_back({_pending, answers ? "?;" : ""});
        _pending.clear();
        if (answers) append(out, shape_reply(_faults, "?;"));
    }
    return out;
}

// Joins the bytes and ignores the delays, so a late or split reply reads as one string. It takes
// the lock through handle and must not hold it itself.
std::string SimRadio::reply_to(std::string_view bytes) {
    std::string joined;
    for (const auto& emission : handle(bytes)) joined += emission.bytes;
    return joined;
}

std::vector<Emission> SimRadio::take_due(double now) {
    std::lock_guard<std::mutex> guard(_mutex);
    // Landing a recall may queue lines, and any of those already due are collected by this same
    // call.
    _advance(now);
    return _take_lines_due(_now);
}

// The earlier of the first queued line and the pending recall, or nothing when neither waits. The
// front is enough because the queue is sorted. A recall that lands can queue new lines, so the
// answer may change after take_due.
std::optional<double> SimRadio::next_due() const {
    std::lock_guard<std::mutex> guard(_mutex);
    std::optional<double> next;
    if (!_unsolicited.empty()) next = _unsolicited.front().due;
    if (_recall && (!next || _recall->due < *next)) next = _recall->due;
    return next;
}

void SimRadio::_advance(double now) {
    // The clock does not run backwards: an older `now` leaves it where it was.
    _now = std::max(_now, now);
    if (!_recall || _recall->due > _now) return;
    const Recall recall = *_recall;
    _recall.reset();
    // The snapshot must come before the overwrite below, or no change would be reported.
    const Tuning before = _tuning();
    _state.hz[recall.vfo] = recall.target.hz;
    _state.mode[recall.vfo] = recall.target.mode;
    _remember_band(recall.vfo);
    // Reported from the moment it landed, however late the radio is asked.
    _report_changes(before, recall.due);
}

SimRadio::Tuning SimRadio::_tuning() const {
    return {{_state.hz[VFO_A], _state.hz[VFO_B]}, {_state.mode[VFO_A], _state.mode[VFO_B]}};
}

// Queues lines for what differs from `before`, and only with auto information on. Setting a value
// it already has reports nothing, nor does switching the active VFO by itself.
void SimRadio::_report_changes(const Tuning& before, double at) {
    if (!_state.auto_information) return;
    for (int vfo : {VFO_A, VFO_B}) {
        if (_state.hz[vfo] == before.hz[vfo]) continue;
        char line[32];
        // Zero-padded to nine digits: 7100000 Hz on VFO A gives "FA007100000;".
        std::snprintf(line, sizeof line, "%s%09lld;", vfo == VFO_A ? "FA" : "FB",
                      static_cast<long long>(_state.hz[vfo]));
        _queue_line(line, at);
    }
    // The mode lines name the sides: 0 the active VFO, 1 the other, as "MD" does.
    for (int vfo : {_state.active, 1 - _state.active}) {
        if (_state.mode[vfo] == before.mode[vfo]) continue;
        _queue_line(std::string("MD") + (vfo == _state.active ? '0' : '1') + _state.mode[vfo] + ';',
                    at);
    }
}

void SimRadio::_queue_line(std::string bytes, double at) {
    if (!_plugged || !_state.powered) return;
    // The random delay is drawn per line, so a mode line may go out ahead of the frequency line
    // queued just before it.
    Unsolicited line{at + _unit() * AI_DELAY_MAX_S, _next_order++, std::move(bytes)};
    const auto place =
        std::upper_bound(_unsolicited.begin(), _unsolicited.end(), line.due,
                         [](double due, const Unsolicited& other) { return due < other.due; });
    _unsolicited.insert(place, std::move(line));
}

std::vector<Emission> SimRadio::_take_lines_due(double now) {
    std::vector<Emission> out;
    auto it = _unsolicited.begin();
    for (; it != _unsolicited.end() && it->due <= now; ++it) {
        // The delay is zero or negative. A line due at 10.5 s and collected at 12.0 s gets -1.5,
        // and a port adding that to 12.0 is back at the moment it went out.
        out.push_back({it->due - now, std::move(it->bytes)});
    }
    _unsolicited.erase(_unsolicited.begin(), it);
    return out;
}

// Mixes queued lines into one reply, in place. With an empty reply, as after a set, the lines stay
// queued for a later call.
void SimRadio::_meet(std::vector<Emission>& reply) {
    if (reply.empty() || _unsolicited.empty()) return;
    // The reply holds the line from the moment its command came until its last byte is
    // out; a line falling due meanwhile goes out with it: in front of it, behind it, or
    // cut into its bytes, as a radio that does not wait for the end of its answer does.
    double busy_until = _now;
    std::size_t total = 0;
    for (const auto& emission : reply) {
        busy_until =
            std::max(busy_until, _now + emission.delay +
                                     static_cast<double>(emission.bytes.size()) * CAT_BYTE_S);
        total += emission.bytes.size();
    }
    std::vector<std::pair<std::size_t, std::string>> inserts;  // offset in the reply, line
    auto it = _unsolicited.begin();
    for (; it != _unsolicited.end() && it->due <= busy_until; ++it) {
        std::size_t at = 0;
        // Three outcomes of equal chance, since _unit stays below 1.
        switch (static_cast<int>(_unit() * 3.0)) {
            case 0:
                break;  // in front
            case 1:
                // Strictly inside the reply: 7 bytes give an offset from 1 to 6. A reply of one
                // byte has no inside, so the line goes behind it.
                at = total < 2 ? total : 1 + static_cast<std::size_t>(_unit() * (total - 1));
                break;
            default:
                at = total;  // behind
                break;
        }
        inserts.emplace_back(at, std::move(it->bytes));
    }
    _unsolicited.erase(_unsolicited.begin(), it);
    if (inserts.empty()) return;
    // Stable, so lines that drew the same offset still go out by due time.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Each line goes into the piece of the reply its offset falls in, so a split reply
    // keeps its two halves and the second half still waits for its read.
    std::size_t offset = 0;
    std::size_t next = 0;
    // Offsets count bytes of the reply as it was before any insertion. With "SM0" and "123;",
    // offset 5 falls in the second piece, which becomes "12", the line, then "3;".
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const std::string& bytes = reply[i].bytes;
        const std::size_t piece_end = offset + bytes.size();
        const bool last = i + 1 == reply.size();
        std::string built;
        std::size_t cursor = offset;
        // The last piece also takes offsets equal to the total, which belong behind the reply and
        // would fail the test against piece_end.
        while (next < inserts.size() && (last || inserts[next].first < piece_end)) {
            const std::size_t at = std::min(inserts[next].first, piece_end);
            built += bytes.substr(cursor - offset, at - cursor);
            built += inserts[next].second;
            cursor = at;
            ++next;
        }
        built += bytes.substr(cursor - offset);
        // `bytes` refers to this very string, so the new one is built apart and moved in after the
        // last use of the old.
        reply[i].bytes = std::move(built);
        offset = piece_end;
    }
}

// At least 0 and less than 1; _meet relies on this to keep its offsets inside the reply.
double SimRadio::_unit() {
    // 53 random bits: the same fraction from the same seed with any standard library.
    return static_cast<double>(_habit_rng() >> 11) * 0x1.0p-53;
}

bool SimRadio::_chance(double percent) {
    // No draw at all while a share is zero, so a habit left off does not move the others'
    // random choices.
    if (percent <= 0.0) return false;
    // 2 percent means a draw below 0.02, and 100 or more is true for any draw.
    return _unit() * 100.0 < percent;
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

// Works at the radio itself, so unlike "PS1" it also takes effect while the cable is out or the
// radio is silent.
void SimRadio::power_on() {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.powered = true;
}

// Ends transmission and drops a half-received command, waiting lines and a pending recall. The
// tuning is kept.
void SimRadio::power_off() {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.powered = false;
    _state.mox = false;
    _state.ptt = false;
    _pending.clear();
    _unsolicited.clear();
    _recall.reset();
}

void SimRadio::set_mox(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.mox = on;
}

void SimRadio::set_ptt(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.ptt = on;
}

void SimRadio::turn_dial(std::int64_t hz) {
    std::lock_guard<std::mutex> guard(_mutex);
    _dial(hz);
}

void SimRadio::turn_dial(std::int64_t hz, double now) {
    std::lock_guard<std::mutex> guard(_mutex);
    // A recall already due lands first, so the turn starts from the recalled frequency. One due
    // later still overwrites the turn.
    _advance(now);
    _dial(hz);
}

void SimRadio::set_mode_at_radio(char code) {
    std::lock_guard<std::mutex> guard(_mutex);
    _mode_key(code);
}

void SimRadio::set_mode_at_radio(char code, double now) {
    std::lock_guard<std::mutex> guard(_mutex);
    _advance(now);
    _mode_key(code);
}

// `hz` is a step relative to the active VFO, not a target; the result stops at the band limits
// MIN_HZ and MAX_HZ.
void SimRadio::_dial(std::int64_t hz) {
    if (!_state.powered) return;
    const Tuning before = _tuning();
    const int vfo = _state.active;
    const std::int64_t step = clamp(hz, -MAX_HZ, MAX_HZ);  // no overflow from a wild turn
    _tune(vfo, clamp(_state.hz[vfo] + step, MIN_HZ, MAX_HZ));
    _report_changes(before, _now);
}

void SimRadio::_mode_key(char code) {
    // A code that code_to_mode does not know is ignored, so no unknown mode gets into the state
    // from here.
    if (!_state.powered || !code_to_mode(code)) return;
    const Tuning before = _tuning();
    _set_mode(_state.active, code);
    _report_changes(before, _now);
}

// Lines already queued still go out after switching off, and changes made while off are not
// reported later.
void SimRadio::set_auto_information(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _state.auto_information = on;
}

Habits SimRadio::habits() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _habits;
}

void SimRadio::set_habits(Habits habits) {
    std::lock_guard<std::mutex> guard(_mutex);
    _habits = habits;
    // Restarts the random choices even when the habits are unchanged, so a test can repeat a run
    // by setting them again.
    _habit_rng.seed(habits.seed);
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

// Replaces all faults at once, including what is left of the refused-write count.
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

// Prefixes add up, and an empty one matches nothing in Faults::refuses.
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
    // Zero or less turns splitting off.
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
    // Sets the count rather than adding to it.
    _faults.refused_writes = count > 0 ? count : 0;
}

void SimRadio::set_rm6_zero(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _faults.rm6_zero = on;
}

// Uses up one refusal per call: after refuse_writes(2) it returns true twice, then false. SimPort
// asks before handing bytes over, so a refused write does not reach the radio.
bool SimRadio::take_refused_write() {
    std::lock_guard<std::mutex> guard(_mutex);
    if (_faults.refused_writes <= 0) return false;
    --_faults.refused_writes;
    return true;
}

// Power and tuning survive. A pending recall also stays and can land while unplugged, but its
// lines are not queued.
void SimRadio::hang_up() {
    std::lock_guard<std::mutex> guard(_mutex);
    _plugged = false;
    _pending.clear();
    _unsolicited.clear();  // sent into a pulled cable
}

void SimRadio::come_back() {
    std::lock_guard<std::mutex> guard(_mutex);
    // A second call must not raise the generation, or ports opened since the cable came back would
    // count as belonging to the old device.
    if (_plugged) return;
    _plugged = true;
    ++_generation;
}

bool SimRadio::plugged() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _plugged;
}

// SimPort keeps the value from when it was opened and fails once this one differs.
std::uint64_t SimRadio::plug_generation() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _generation;
}

}  // namespace tidewell
