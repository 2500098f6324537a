#include "share/xmlrpc/xmlrpc_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "radio/meter_scales.h"
#include "radio/mode_traits.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

enum class Method {
    Version, Xcvr, Info, ListMethods, Modes, PowerScale,
    GetFreqA, GetFreqB, GetFreq, SetFreqA, SetFreqB, SetFreq,
    GetAB, SetAB,
    GetModeA, GetModeB, GetMode, SetModeA, SetModeB, SetMode, GetSideband,
    GetBwA, GetBwB, GetBw, GetBws, SetBwA, SetBwB, SetBw,
    GetNotch, SetNotch, GetKeyerSpeed, SetKeyerSpeed,
    GetSplit, SetSplit, GetPtt, SetPtt,
    GetSmeter, GetPower, SetPower, GetPowerMeter, GetSwrMeter, GetSwrRatio,
};

struct MethodSpec {
    std::string_view name;
    Method method;
    std::size_t values;  // how many values a call carries: getters none, setters one
};

// The answers follow flrig 1.4.7's value types, since its clients convert what they get
// to the type they expect and give up on anything else: fldigi reads the S-meter and the
// power meter as strings and the notch and the keyer speed as integers. Frequencies,
// modes and meters are strings; PTT, split, power and the scale integers.
constexpr std::array<MethodSpec, 44> kMethods{{
    {"main.get_version", Method::Version, 0},
    {"rig.get_xcvr", Method::Xcvr, 0},
    {"rig.get_info", Method::Info, 0},
    {"system.listMethods", Method::ListMethods, 0},
    {"rig.get_modes", Method::Modes, 0},
    {"rig.get_pwrmeter_scale", Method::PowerScale, 0},
    {"rig.get_vfoA", Method::GetFreqA, 0},
    {"rig.get_vfoB", Method::GetFreqB, 0},
    {"rig.get_vfo", Method::GetFreq, 0},
    {"rig.set_vfoA", Method::SetFreqA, 1},
    {"rig.set_vfoB", Method::SetFreqB, 1},
    {"rig.set_vfo", Method::SetFreq, 1},
    {"rig.set_frequency", Method::SetFreq, 1},
    {"rig.get_AB", Method::GetAB, 0},
    {"rig.set_AB", Method::SetAB, 1},
    {"rig.get_modeA", Method::GetModeA, 0},
    {"rig.get_modeB", Method::GetModeB, 0},
    {"rig.get_mode", Method::GetMode, 0},
    {"rig.set_modeA", Method::SetModeA, 1},
    {"rig.set_modeB", Method::SetModeB, 1},
    {"rig.set_mode", Method::SetMode, 1},
    {"rig.get_sideband", Method::GetSideband, 0},
    {"rig.get_bwA", Method::GetBwA, 0},
    {"rig.get_bwB", Method::GetBwB, 0},
    {"rig.get_bw", Method::GetBw, 0},
    {"rig.get_bws", Method::GetBws, 0},
    {"rig.set_bwA", Method::SetBwA, 1},
    {"rig.set_bwB", Method::SetBwB, 1},
    {"rig.set_bw", Method::SetBw, 1},
    {"rig.get_notch", Method::GetNotch, 0},
    {"rig.set_notch", Method::SetNotch, 1},
    {"rig.cwio_get_wpm", Method::GetKeyerSpeed, 0},
    {"rig.cwio_set_wpm", Method::SetKeyerSpeed, 1},
    {"rig.get_split", Method::GetSplit, 0},
    {"rig.set_split", Method::SetSplit, 1},
    {"rig.get_ptt", Method::GetPtt, 0},
    {"rig.set_ptt", Method::SetPtt, 1},
    {"rig.get_smeter", Method::GetSmeter, 0},
    {"rig.get_power", Method::GetPower, 0},
    {"rig.set_power", Method::SetPower, 1},
    {"rig.get_pwrmeter", Method::GetPowerMeter, 0},
    {"rig.get_swrmeter", Method::GetSwrMeter, 0},
    {"rig.get_swr", Method::GetSwrMeter, 0},
    // Newer flrig's method for the standing-wave ratio itself (1.5, not a meter reading):
    // Hamlib's FLRig backend tries it first and reads its answer as the ratio.
    {"rig.get_SWR", Method::GetSwrRatio, 0},
}};

// The version flrig's clients expect of a server with these methods; some compare it
// before using newer ones.
constexpr std::string_view kCompatibleVersion = "1.4.7";
// The transceiver's name as flrig gives it.
constexpr std::string_view kTransceiver = "FTdx10";
// Hamlib's FLRig client reads the power setting and the power meter as percent times this
// scale and makes its 0..1 fractions of them; for a 100 W radio, whose watts are percent,
// that is 1.
constexpr int kPowerMeterScale = 1;
// What the width read says while the radio's present filter width is not known: Tidewell
// does not read it, and a client shown the first width of the list would take that for it.
constexpr std::string_view kUnknownWidth = "Unknown";

const MethodSpec* find_method(std::string_view name) {
    for (const MethodSpec& m : kMethods) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

// The modes clients are offered. PSK is left out: Hamlib's FLRig client files it under
// the same Hamlib mode as RTTY-U and then can no longer read either. A radio already in
// PSK still reads as "PSK", and a client may still set it by name.
std::vector<std::string> offered_modes() {
    std::vector<std::string> out;
    for (const ModeCode& m : MODE_TO_CODE) {
        if (m.name != "PSK") out.push_back(xmlrpc_string(m.name));
    }
    return out;
}

// The radio's own name for a mode a client typed, in any letter case.
std::optional<std::string> radio_mode(std::string_view typed) {
    for (const ModeCode& m : MODE_TO_CODE) {
        if (m.name.size() == typed.size() &&
            std::equal(typed.begin(), typed.end(), m.name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return std::string(m.name);
        }
    }
    return std::nullopt;
}

// An amount (hertz, watts): an integer, a double or a string holding a decimal number.
// A boolean is a switch, not an amount.
std::optional<double> amount(const XmlRpcValue& value) {
    if (value.type == XmlRpcValue::Type::Boolean) return std::nullopt;
    return value.number();
}

// A whole number within [low, high], however the client typed it.
std::optional<int> whole_param(const XmlRpcValue& value, int low, int high) {
    const auto n = value.number();
    if (!n || *n != std::floor(*n) || *n < low || *n > high) return std::nullopt;
    return static_cast<int>(*n);
}

// The table of widths as flrig gives it: one list, its label first.
std::string widths_table(std::string_view mode) {
    std::vector<std::string> entries{xmlrpc_string("Bandwidth")};
    for (const std::string_view width : filter_widths(mode)) entries.push_back(xmlrpc_string(width));
    return xmlrpc_array({xmlrpc_array(entries)});
}

// The present width and a second, empty field (flrig's upper edge for radios that set
// both). A mode with one fixed width has that width; otherwise it is not known.
std::string width_now(std::string_view mode) {
    const auto widths = filter_widths(mode);
    const std::string_view width = widths.size() == 1 ? widths.front() : kUnknownWidth;
    return xmlrpc_array({xmlrpc_string(width), xmlrpc_string("")});
}

// The ratio with one decimal and a point, whatever the desktop's language.
std::string ratio_text(double ratio) {
    char text[32];
    const auto [end, err] = std::to_chars(text, text + sizeof text, ratio, std::chars_format::fixed, 1);
    return err == std::errc() ? std::string(text, end) : std::string("1.0");
}

}  // namespace

int xmlrpc_fault_code(ShareError error) {
    switch (error) {
        case ShareError::None: return 0;
        case ShareError::BadArgument: return kFaultBadArgument;
        case ShareError::NotSupported: return kFaultNotSupported;
        case ShareError::PttNotAllowed:
        case ShareError::PttHeld: return kFaultPttRefused;
        case ShareError::Busy: return kFaultBusy;
        case ShareError::RadioAway: return kFaultRadioAway;
        case ShareError::RadioFailed:
        case ShareError::ShuttingDown: return kFaultRadioFailed;
    }
    return kFaultRadioFailed;
}

XmlRpcSession::XmlRpcSession(SessionHost& host) : _host(host) {}

void XmlRpcSession::receive(std::string_view bytes) {
    if (_closed) return;
    _reader.append(bytes);
    if (_waiting && _reader.buffered() > kMaxWaiting) {
        // It keeps sending while its last request waits for the radio: cut it off
        // rather than hold its flood.
        _closed = true;
        _host.close();
        return;
    }
    _pump();
}

void XmlRpcSession::write_finished(const WriteOutcome& outcome) {
    if (!_waiting || _closed) return;
    _waiting = false;
    if (outcome.ok()) {
        _reply_value(_done_reply);
    } else {
        _reply_fault(xmlrpc_fault_code(outcome.error), outcome.message);
    }
    _pump();
}

void XmlRpcSession::_pump() {
    while (!_waiting && !_closed) {
        auto next = _reader.next();
        if (std::holds_alternative<HttpPending>(next)) return;
        if (const auto* error = std::get_if<HttpError>(&next)) {
            std::string text(error->reason);
            text += '\n';
            _host.send(http_reply(error->status, error->reason, "text/plain", text, false));
            _closed = true;
            _host.close();
            return;
        }
        _handle(std::get<HttpRequest>(next));
    }
}

void XmlRpcSession::_handle(const HttpRequest& request) {
    _keep_alive = request.keep_alive;
    auto parsed = parse_method_call(request.body);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        note_request("(malformed request)");
        return _reply_fault(kFaultBadRequest, *error);
    }
    const XmlRpcCall& call = std::get<XmlRpcCall>(parsed);
    std::string shown = call.method;
    if (!call.params.empty()) {
        const XmlRpcValue& first = call.params.front();
        if (first.type == XmlRpcValue::Type::String) {
            shown += " " + first.text;
        } else if (const auto n = first.number()) {
            shown += " " + std::to_string(static_cast<long long>(std::llround(*n)));
        }
    }
    note_request(shown);
    _answer(call);
}

void XmlRpcSession::_answer(const XmlRpcCall& call) {
    const MethodSpec* spec = find_method(call.method);
    if (!spec) return _reply_fault(kFaultUnknownMethod, "Unknown method " + call.method);
    const Method method = spec->method;

    // What this server does not change on the radio, whatever the call carries.
    switch (method) {
        case Method::SetBwA:
        case Method::SetBwB:
        case Method::SetBw:
            return _reply_fault(kFaultNotSupported, "The filter width is not shared with clients");
        case Method::SetKeyerSpeed:
            return _reply_fault(kFaultNotSupported,
                                "The keyer speed is set at the radio; it is not shared with clients");
        default: break;
    }

    if (call.params.size() != spec->values) {
        const std::size_t n = call.params.size();
        return _reply_fault(kFaultBadArgument, call.method + " takes " + (spec->values == 0 ? "no value" : "one value") +
                                                   "; the call carried " + (n == 0 ? "none" : std::to_string(n)));
    }
    const XmlRpcValue* arg = spec->values == 1 ? &call.params.front() : nullptr;
    const auto bad_value = [&](std::string_view wanted) {
        _reply_fault(kFaultBadArgument, call.method + " takes " + std::string(wanted) + ", not " + describe(*arg));
    };

    // What needs no radio.
    switch (method) {
        case Method::Version: return _reply_value(xmlrpc_string(kCompatibleVersion));
        case Method::Xcvr: return _reply_value(xmlrpc_string(kTransceiver));
        case Method::Modes: return _reply_value(xmlrpc_array(offered_modes()));
        case Method::PowerScale: return _reply_value(xmlrpc_int(kPowerMeterScale));
        case Method::ListMethods: {
            std::vector<std::string> names;
            for (const MethodSpec& m : kMethods) names.push_back(xmlrpc_string(m.name));
            return _reply_value(xmlrpc_array(names));
        }
        // Tidewell does not work the radio's notch: it reads as off, as flrig has it for a
        // radio without one, and only switching it off (a no-op) is taken.
        case Method::GetNotch: return _reply_value(xmlrpc_int(0));
        case Method::SetNotch: {
            const auto hz = amount(*arg);
            if (!hz) return bad_value("a notch frequency in hertz");
            if (*hz != 0) return _reply_fault(kFaultNotSupported, "The notch is not shared with clients");
            return _reply_value(xmlrpc_string(""));
        }
        default: break;
    }

    // A call's value is checked first: a wrong one gets a fault that names it, even while
    // the radio is away, and never becomes a radio command.
    std::optional<double> hz;
    std::optional<std::string> mode;
    std::optional<int> flag;
    std::optional<int> watts;
    switch (method) {
        case Method::SetFreqA:
        case Method::SetFreqB:
        case Method::SetFreq:
            hz = amount(*arg);
            if (!hz || *hz < 0 || *hz > 1e12) return bad_value("a frequency in hertz");
            break;
        case Method::SetModeA:
        case Method::SetModeB:
        case Method::SetMode:
            if (arg->type != XmlRpcValue::Type::String) return bad_value("a mode name");
            mode = radio_mode(arg->text);
            if (!mode) return _reply_fault(kFaultBadArgument, "Not a mode of this radio: " + describe(*arg));
            break;
        case Method::SetAB: {
            const std::string& text = arg->text;
            if (arg->type != XmlRpcValue::Type::String ||
                (text != "A" && text != "B" && text != "a" && text != "b")) {
                return bad_value("a VFO, A or B");
            }
            break;
        }
        case Method::SetSplit:
        case Method::SetPtt:
            flag = whole_param(*arg, 0, 1);
            if (!flag) return bad_value("0 or 1");
            break;
        case Method::SetPower: {
            const auto asked = amount(*arg);
            if (!asked || *asked < 0 || *asked > 100) return bad_value("a power of 5 to 100 W");
            // The radio's lowest power setting is 5 W.
            watts = std::max(5, static_cast<int>(std::nearbyint(*asked)));
            break;
        }
        default: break;
    }

    const auto radio = _host.view();
    if (!radio) return _reply_fault(kFaultRadioAway, "The radio is not connected");

    // flrig answers a mode set with 1 and its other sets with an empty string.
    const std::string done_mode = xmlrpc_int(1);
    const auto frequency_write = [&](char vfo) {
        _write(RadioWrite::frequency(vfo, static_cast<std::int64_t>(std::nearbyint(*hz))));
    };

    switch (method) {
        case Method::Info: {
            std::string info = "Xcvr: " + std::string(kTransceiver) + "\n";
            info += "VFO: " + std::string(1, radio->active) + "\n";
            info += "Frequency A: " + std::to_string(radio->hz_a) + "\n";
            info += "Mode A: " + radio->mode_a + "\n";
            info += "Frequency B: " + std::to_string(radio->hz_b) + "\n";
            info += "Mode B: " + radio->mode_b + "\n";
            info += std::string("Split: ") + (radio->split ? "on" : "off") + "\n";
            info += std::string("PTT: ") + (radio->transmitting ? "TX" : "RX");
            return _reply_value(xmlrpc_string(info));
        }
        case Method::GetFreqA: return _reply_value(xmlrpc_string(std::to_string(radio->hz_a)));
        case Method::GetFreqB: return _reply_value(xmlrpc_string(std::to_string(radio->hz_b)));
        case Method::GetFreq: return _reply_value(xmlrpc_string(std::to_string(radio->hz(radio->active))));
        case Method::SetFreqA: return frequency_write('A');
        case Method::SetFreqB: return frequency_write('B');
        case Method::SetFreq: return frequency_write(radio->active);
        case Method::GetAB: return _reply_value(xmlrpc_string(std::string(1, radio->active)));
        case Method::SetAB:
            return _write(RadioWrite::active_vfo(static_cast<char>(std::toupper(arg->text[0]))));
        case Method::GetModeA: return _reply_value(xmlrpc_string(radio->mode_a));
        case Method::GetModeB: return _reply_value(xmlrpc_string(radio->mode_b));
        case Method::GetMode: return _reply_value(xmlrpc_string(radio->mode(radio->active)));
        case Method::SetModeA: return _write(RadioWrite::set_mode('A', *mode), done_mode);
        case Method::SetModeB: return _write(RadioWrite::set_mode('B', *mode), done_mode);
        case Method::SetMode: return _write(RadioWrite::set_mode(radio->active, *mode), done_mode);
        case Method::GetSideband:
            return _reply_value(xmlrpc_string(std::string(1, sideband_of(radio->mode(radio->active)))));
        case Method::GetBwA: return _reply_value(width_now(radio->mode_a));
        case Method::GetBwB: return _reply_value(width_now(radio->mode_b));
        case Method::GetBw: return _reply_value(width_now(radio->mode(radio->active)));
        case Method::GetBws: return _reply_value(widths_table(radio->mode(radio->active)));
        case Method::GetKeyerSpeed:
            if (!radio->keyer_wpm) {
                return _reply_fault(kFaultRadioAway, "The keyer speed has not been read from the radio yet");
            }
            return _reply_value(xmlrpc_int(*radio->keyer_wpm));
        case Method::GetSplit: return _reply_value(xmlrpc_int(radio->split ? 1 : 0));
        case Method::SetSplit: return _write(RadioWrite::split(*flag == 1));
        case Method::GetPtt: return _reply_value(xmlrpc_int(radio->transmitting ? 1 : 0));
        case Method::SetPtt: return _write(RadioWrite::ptt(*flag == 1));
        case Method::GetSmeter: return _reply_value(xmlrpc_string(std::to_string(smeter_percent(radio->s_meter))));
        case Method::GetPower: return _reply_value(xmlrpc_int(radio->power));
        case Method::SetPower: return _write(RadioWrite::set_power(*watts));
        case Method::GetPowerMeter: return _reply_value(xmlrpc_string(std::to_string(power_watts(radio->tx_power))));
        case Method::GetSwrMeter:
            return _reply_value(xmlrpc_string(std::to_string(swr_meter_percent(radio->tx_swr))));
        case Method::GetSwrRatio: return _reply_value(xmlrpc_string(ratio_text(swr_ratio(radio->tx_swr))));
        default: break;
    }
    _reply_fault(kFaultUnknownMethod, "Unknown method " + call.method);
}

void XmlRpcSession::_write(const RadioWrite& write, std::string done_reply) {
    _waiting = true;
    _done_reply = std::move(done_reply);
    _host.submit(write);
}

void XmlRpcSession::_reply(const std::string& body) {
    _host.send(http_reply(200, "OK", "text/xml", body, _keep_alive));
    if (!_keep_alive) {
        _closed = true;
        _host.close();
    }
}

void XmlRpcSession::_reply_value(const std::string& value_xml) { _reply(xmlrpc_result(value_xml)); }

void XmlRpcSession::_reply_fault(int code, std::string_view message) { _reply(xmlrpc_fault(code, message)); }

}  // namespace tidewell
