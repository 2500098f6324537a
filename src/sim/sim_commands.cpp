// The CAT commands of the simulated radio. Each command is a two-letter name and its
// parameters, without the ";". A read gives the radio's reply, a set gives nothing, and
// anything the radio does not know or cannot take is answered "?;" and changes nothing.
#include <cstdio>
#include <optional>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"
#include "sim/sim_radio.h"

namespace tidewell {

namespace {

constexpr std::string_view REFUSED = "?;";

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Exactly three digits within low..high.
std::optional<int> level(std::string_view text, int low, int high) {
    if (text.size() != 3 || !all_digits(text)) return std::nullopt;
    const int value = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "0" or "1".
std::optional<bool> flag(std::string_view text) {
    if (text == "0") return false;
    if (text == "1") return true;
    return std::nullopt;
}

std::string digits3(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", value);
    return buf;
}

std::string three(std::string_view head, int value) {
    return std::string(head) + digits3(value) + ";";
}

std::string one(std::string_view head, bool on) {
    return std::string(head) + (on ? "1;" : "0;");
}

// A level command: the read `head` alone, or the set `head` + three digits.
template <typename Set>
std::string level_command(std::string_view name, std::string_view side, std::string_view params,
                          int value, int low, int high, Set set) {
    if (params.substr(0, side.size()) != side) return std::string(REFUSED);
    const std::string_view rest = params.substr(side.size());
    if (rest.empty()) return three(std::string(name) + std::string(side), value);
    const auto parsed = level(rest, low, high);
    if (!parsed) return std::string(REFUSED);
    set(*parsed);
    return "";
}

// A switch with a read form `name side` and set forms `name side 0|1`.
std::string switch_command(std::string_view name, std::string_view side, std::string_view params,
                           bool& state) {
    if (params.substr(0, side.size()) != side) return std::string(REFUSED);
    const std::string_view rest = params.substr(side.size());
    if (rest.empty()) return one(std::string(name) + std::string(side), state);
    const auto parsed = flag(rest);
    if (!parsed) return std::string(REFUSED);
    state = *parsed;
    return "";
}

}  // namespace

std::string SimRadio::_execute(std::string_view command) {
    if (command.size() < 2) return std::string(REFUSED);
    for (char c : command) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return std::string(REFUSED);
    }
    if (command[0] < 'A' || command[1] < 'A') return std::string(REFUSED);
    const std::string_view name = command.substr(0, 2);
    const std::string_view params = command.substr(2);
    if (std::string refusal = _habit_refusal(name, params); !refusal.empty()) return refusal;

    bool handled = false;
    std::string reply = _execute_tuning(name, params, handled);
    if (!handled) reply = _execute_levels(name, params, handled);
    if (!handled) reply = _execute_meters(name, params, handled);
    return handled ? reply : std::string(REFUSED);
}

std::string SimRadio::_execute_tuning(std::string_view name, std::string_view params,
                                      bool& handled) {
    handled = true;
    SimState& s = _state;
    const int other = 1 - s.active;

    if (name == "FA" || name == "FB") {
        const int vfo = name == "FA" ? VFO_A : VFO_B;
        if (params.empty()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%09lld;", static_cast<long long>(s.hz[vfo]));
            return std::string(name) + buf;
        }
        // Nine digits, or more for frequencies from 1 GHz; the receiver's coverage decides.
        if (params.size() < 9 || params.size() > 11 || !all_digits(params)) return "?;";
        const std::int64_t hz = std::stoll(std::string(params));
        if (hz < MIN_HZ || hz > MAX_HZ) return "?;";
        _tune(vfo, hz);
        return "";
    }
    if (name == "VS") {
        if (params.empty()) return one("VS", s.active == VFO_B);
        const auto parsed = flag(params);
        if (!parsed) return "?;";
        s.active = *parsed ? VFO_B : VFO_A;
        return "";
    }
    if (name == "MD") {
        // Side 0 is the main side (the active VFO), side 1 the sub side (the other one).
        if (params.empty() || params.size() > 2) return "?;";
        const auto side = flag(params.substr(0, 1));
        if (!side) return "?;";
        const int vfo = *side ? other : s.active;
        if (params.size() == 1) return "MD" + std::string(params) + s.mode[vfo] + ";";
        if (!code_to_mode(params[1])) return "?;";
        _set_mode(vfo, params[1]);
        return "";
    }
    if (name == "ST") return switch_command("ST", "", params, s.split);
    if (name == "SV" || name == "AB" || name == "BA") {
        if (!params.empty()) return "?;";
        if (name == "SV") {
            std::swap(s.hz[VFO_A], s.hz[VFO_B]);
            std::swap(s.mode[VFO_A], s.mode[VFO_B]);
            _remember_band(VFO_A);
            _remember_band(VFO_B);
        } else {
            const int from = name == "AB" ? VFO_A : VFO_B;
            const int to = 1 - from;
            s.hz[to] = s.hz[from];
            s.mode[to] = s.mode[from];
            _remember_band(to);
        }
        return "";
    }
    if (name == "BS") return _band_select(params);
    if (name == "RT") return switch_command("RT", "", params, s.clarifier);
    handled = false;
    return "";
}

std::string SimRadio::_execute_levels(std::string_view name, std::string_view params,
                                      bool& handled) {
    handled = true;
    SimState& s = _state;
    if (name == "AG") {
        return level_command(name, "0", params, s.af_gain, 0, 255, [&](int v) { s.af_gain = v; });
    }
    if (name == "SQ") {
        return level_command(name, "0", params, s.squelch, 0, 100, [&](int v) { s.squelch = v; });
    }
    if (name == "RG") {
        return level_command(name, "0", params, s.rf_gain, 0, 255, [&](int v) { s.rf_gain = v; });
    }
    if (name == "PC") {
        return level_command(name, "", params, s.power, 5, 100, [&](int v) { s.power = v; });
    }
    if (name == "MG") {
        return level_command(name, "", params, s.mic_gain, 0, 100, [&](int v) { s.mic_gain = v; });
    }
    if (name == "KS") {
        return level_command(name, "", params, s.keyer_wpm, 4, 60, [&](int v) { s.keyer_wpm = v; });
    }
    if (name == "EX") {
        // Only the menu item of the USB audio output level exists here.
        return level_command(name, "010307", params, s.usb_af_level, 0, 100,
                             [&](int v) { s.usb_af_level = v; });
    }
    if (name == "FN") return switch_command("FN", "", params, s.fine_tune);
    if (name == "AI") return switch_command("AI", "", params, s.auto_information);
    if (name == "NB") return switch_command("NB", "0", params, s.nb);
    if (name == "NR") return switch_command("NR", "0", params, s.nr);
    if (name == "CO") {
        // Side 0, item 0 (contour on/off), then four digits.
        if (params.substr(0, 2) != "00") return "?;";
        const std::string_view rest = params.substr(2);
        if (rest.empty()) return std::string("CO00") + (s.contour ? "0001;" : "0000;");
        if (rest != "0000" && rest != "0001") return "?;";
        s.contour = rest == "0001";
        return "";
    }
    if (name == "PA") {
        if (params == "0") return "PA0" + std::to_string(s.preamp) + ";";
        if (params.size() != 2 || params[0] != '0' || params[1] < '0' || params[1] > '2') {
            return "?;";
        }
        s.preamp = params[1] - '0';
        return "";
    }
    if (name == "ID") return params.empty() ? "ID" + std::string(RADIO_ID) + ";" : "?;";
    if (name == "PS") {
        if (params.empty()) return "PS1;";
        if (params == "1") return "";
        if (params != "0") return "?;";
        s.powered = false;
        s.mox = false;
        s.ptt = false;
        return "";
    }
    handled = false;
    return "";
}

std::string SimRadio::_execute_meters(std::string_view name, std::string_view params,
                                      bool& handled) {
    handled = true;
    SimState& s = _state;
    if (name == "SM") {
        if (params != "0") return "?;";
        // The receiver is muted while transmitting.
        const int raw = s.transmitting() ? 0 : _receiver.s_meter_raw(s.hz[s.active]);
        return three("SM0", raw);
    }
    if (name == "BY") {
        if (!params.empty()) return "?;";
        return one("BY", !s.transmitting() && _receiver.busy(s.hz[s.active]));
    }
    if (name == "MX") return switch_command("MX", "", params, s.mox);
    if (name == "TX") {
        if (!params.empty()) return "?;";
        return s.mox ? "TX1;" : s.ptt ? "TX2;" : "TX0;";
    }
    if (name == "MS") return _meter_select(params);
    if (name == "RM") {
        // The ID and VDD meters have no "RM" reading the bare read could give.
        if (params.empty() && s.meter_select > 3) return "?;";
        int code = s.meter_select + 3;
        if (!params.empty()) {
            if (params.size() != 1 || params[0] < '3' || params[0] > '6') return "?;";
            code = params[0] - '0';
        }
        int raw = _meter_raw(code);
        if (code == 6 && !params.empty() && _faults.rm6_zero) raw = 0;
        return "RM" + std::to_string(code) + digits3(raw) + "000;";
    }
    handled = false;
    return "";
}

std::string SimRadio::_habit_refusal(std::string_view name, std::string_view params) const {
    const char mode = _state.mode[_state.active];
    if (name == "MG" && _habits.mic_refused_in_cw_rtty) {
        // CW-U, CW-L, RTTY-L, RTTY-U: keyed without a microphone.
        if (mode == '3' || mode == '7' || mode == '6' || mode == '9') return std::string(REFUSED);
    }
    if (name == "PC" && _habits.am_power_limit && (mode == '5' || mode == 'D')) {
        const auto watts = level(params, 0, 999);
        if (watts && *watts > Habits::AM_POWER_LIMIT_W) return std::string(REFUSED);
    }
    return "";
}

std::string SimRadio::_band_select(std::string_view params) {
    SimState& s = _state;
    for (const auto& band : BANDS) {
        if (band.cat_code != params) continue;
        // Where the active VFO last was on the band, else the band's default; taken now,
        // so a frequency sent before a slow recall lands does not become its target.
        BandMemo target{};
        const auto& memory = s.band_memory[s.active];
        const auto found = memory.find(band.name);
        if (found != memory.end()) {
            target = found->second;
        } else {
            const BandDefault* fallback = find_band_default(band.name);
            target = {fallback->hz, *mode_to_code(fallback->mode)};
        }
        if (_habits.slow_band_recall) {
            // A later band change replaces one still on its way.
            _recall = Recall{_now + Habits::BAND_RECALL_S, s.active, target};
            return "";
        }
        s.hz[s.active] = target.hz;
        s.mode[s.active] = target.mode;
        _remember_band(s.active);
        return "";
    }
    return std::string(REFUSED);
}

std::string SimRadio::_meter_select(std::string_view params) {
    SimState& s = _state;
    const bool ftdx10 = _habits.ftdx10_meter_select;
    if (params.empty()) {
        const std::string meter = std::to_string(s.meter_select);
        return ftdx10 ? "MS" + meter + "0;" : "MS0" + meter + ";";
    }
    if (params.size() != 2 || !all_digits(params)) return std::string(REFUSED);
    const int first = params[0] - '0';
    const int second = params[1] - '0';
    if (ftdx10) {
        // "MS{meter}0"; "MS0{n}" names the FTDX-101's second receiver, which this radio
        // does not have.
        if (second != 0 || first > 5) return std::string(REFUSED);
        s.meter_select = first;
        return "";
    }
    // The plain radio takes the older "MS0{n}" and the FTDX-10's "MS{m}0" alike, so a
    // program moving from one to the other works against it either way.
    if (first == 0 && second <= 3) {
        s.meter_select = second;
    } else if (second == 0 && first <= 3) {
        s.meter_select = first;
    } else {
        return std::string(REFUSED);
    }
    return "";
}

int SimRadio::_meter_raw(int code) {
    const SimState& s = _state;
    if (!s.transmitting()) return 0;
    int raw = 0;
    switch (code) {
        case 3:  // compression: modest, more with more microphone gain
            raw = 20 + s.mic_gain / 4 + _receiver.wobble(3);
            break;
        case 4:  // ALC: small
            raw = 4 + s.mic_gain / 10 + _receiver.wobble(2);
            break;
        case 5:  // power output: 100 W reads about 165
            raw = (s.power * 165 + 50) / 100 + _receiver.wobble(2);
            break;
        case 6:  // SWR about 1.2:1 into a good antenna
            raw = 15 + _receiver.wobble(1);
            break;
        default:
            break;
    }
    return clamp(raw, 0, SM_MAX_RAW);
}

void SimRadio::_tune(int vfo, std::int64_t hz) {
    _state.hz[vfo] = hz;
    _remember_band(vfo);
}

void SimRadio::_set_mode(int vfo, char code) {
    _state.mode[vfo] = code;
    _remember_band(vfo);
}

void SimRadio::_remember_band(int vfo) {
    _state.band_memory[vfo][std::string(infer_band(_state.hz[vfo]))] = {_state.hz[vfo],
                                                                        _state.mode[vfo]};
}

}  // namespace tidewell
