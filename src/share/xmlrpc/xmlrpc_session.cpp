#include "share/xmlrpc/xmlrpc_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "radio/radio_tables.h"
#include "share/meter_scales.h"

namespace tidewell {

namespace {

enum class Method {
    Version, Xcvr, Info, ListMethods, Modes, PowerScale,
    GetFreqA, GetFreqB, GetFreq, SetFreqA, SetFreqB, SetFreq,
    GetAB, SetAB,
    GetModeA, GetModeB, GetMode, SetModeA, SetModeB, SetMode,
    GetBwA, GetBwB, GetBw, SetBwA, SetBwB, SetBw,
    GetSplit, SetSplit, GetPtt, SetPtt,
    GetSmeter, GetPower, SetPower, GetPowerMeter, GetSwr,
};

struct MethodName {
    std::string_view name;
    Method method;
};

constexpr std::array<MethodName, 38> kMethods{{
    {"main.get_version", Method::Version},
    {"rig.get_xcvr", Method::Xcvr},
    {"rig.get_info", Method::Info},
    {"system.listMethods", Method::ListMethods},
    {"rig.get_modes", Method::Modes},
    {"rig.get_pwrmeter_scale", Method::PowerScale},
    {"rig.get_vfoA", Method::GetFreqA},
    {"rig.get_vfoB", Method::GetFreqB},
    {"rig.get_vfo", Method::GetFreq},
    {"rig.set_vfoA", Method::SetFreqA},
    {"rig.set_vfoB", Method::SetFreqB},
    {"rig.set_vfo", Method::SetFreq},
    {"rig.set_frequency", Method::SetFreq},
    {"rig.get_AB", Method::GetAB},
    {"rig.set_AB", Method::SetAB},
    {"rig.get_modeA", Method::GetModeA},
    {"rig.get_modeB", Method::GetModeB},
    {"rig.get_mode", Method::GetMode},
    {"rig.set_modeA", Method::SetModeA},
    {"rig.set_modeB", Method::SetModeB},
    {"rig.set_mode", Method::SetMode},
    {"rig.get_bwA", Method::GetBwA},
    {"rig.get_bwB", Method::GetBwB},
    {"rig.get_bw", Method::GetBw},
    {"rig.set_bwA", Method::SetBwA},
    {"rig.set_bwB", Method::SetBwB},
    {"rig.set_bw", Method::SetBw},
    {"rig.get_split", Method::GetSplit},
    {"rig.set_split", Method::SetSplit},
    {"rig.get_ptt", Method::GetPtt},
    {"rig.set_ptt", Method::SetPtt},
    {"rig.get_smeter", Method::GetSmeter},
    {"rig.get_power", Method::GetPower},
    {"rig.set_power", Method::SetPower},
    {"rig.get_pwrmeter", Method::GetPowerMeter},
    {"rig.get_swr", Method::GetSwr},
    {"rig.get_SWR", Method::GetSwr},
    {"rig.get_swrmeter", Method::GetSwr},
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

std::optional<Method> find_method(std::string_view name) {
    for (const MethodName& m : kMethods) {
        if (m.name == name) return m.method;
    }
    return std::nullopt;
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

// A whole number within [low, high], however the client typed it.
std::optional<int> whole_param(const XmlRpcValue& value, int low, int high) {
    const auto n = value.number();
    if (!n || *n != std::floor(*n) || *n < low || *n > high) return std::nullopt;
    return static_cast<int>(*n);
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
        _reply_value(xmlrpc_string(""));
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
    const auto method = find_method(call.method);
    if (!method) return _reply_fault(kFaultUnknownMethod, "Unknown method " + call.method);
    const XmlRpcValue* arg = call.params.empty() ? nullptr : &call.params.front();
    const auto needs_arg = [&] {
        _reply_fault(kFaultBadArgument, call.method + " needs a value");
    };

    // What needs no radio.
    switch (*method) {
        case Method::Version: return _reply_value(xmlrpc_string(kCompatibleVersion));
        case Method::Xcvr: return _reply_value(xmlrpc_string(kTransceiver));
        case Method::Modes: return _reply_value(xmlrpc_array(offered_modes()));
        case Method::PowerScale: return _reply_value(xmlrpc_int(kPowerMeterScale));
        case Method::ListMethods: {
            std::vector<std::string> names;
            for (const MethodName& m : kMethods) names.push_back(xmlrpc_string(m.name));
            return _reply_value(xmlrpc_array(names));
        }
        case Method::SetBwA:
        case Method::SetBwB:
        case Method::SetBw:
            return _reply_fault(kFaultNotSupported, "The filter width is not shared with clients");
        default: break;
    }

    const auto radio = _host.view();
    if (!radio) return _reply_fault(kFaultRadioAway, "The radio is not connected");

    const auto frequency_write = [&](char vfo) {
        if (!arg) return needs_arg();
        const auto hz = arg->number();
        if (!hz || *hz < 0 || *hz > 1e12) return _reply_fault(kFaultBadArgument, "Not a frequency");
        _write(RadioWrite::frequency(vfo, static_cast<std::int64_t>(std::nearbyint(*hz))));
    };
    const auto mode_write = [&](char vfo) {
        if (!arg) return needs_arg();
        const auto mode = arg->type == XmlRpcValue::Type::String ? radio_mode(arg->text) : std::nullopt;
        if (!mode) return _reply_fault(kFaultBadArgument, "Not a mode of this radio");
        _write(RadioWrite::set_mode(vfo, *mode));
    };
    // The filter width is not among the shared controls; clients are told "0", as
    // rigctld clients are told a passband of 0, meaning the radio's normal width.
    const auto width = [&] { _reply_value(xmlrpc_array({xmlrpc_string("0"), xmlrpc_string("")})); };

    switch (*method) {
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
        case Method::SetAB: {
            if (!arg) return needs_arg();
            const std::string& text = arg->text;
            if (arg->type != XmlRpcValue::Type::String || text.size() != 1 ||
                (text != "A" && text != "B" && text != "a" && text != "b")) {
                return _reply_fault(kFaultBadArgument, "Not a VFO: A or B");
            }
            return _write(RadioWrite::active_vfo(static_cast<char>(std::toupper(text[0]))));
        }
        case Method::GetModeA: return _reply_value(xmlrpc_string(radio->mode_a));
        case Method::GetModeB: return _reply_value(xmlrpc_string(radio->mode_b));
        case Method::GetMode: return _reply_value(xmlrpc_string(radio->mode(radio->active)));
        case Method::SetModeA: return mode_write('A');
        case Method::SetModeB: return mode_write('B');
        case Method::SetMode: return mode_write(radio->active);
        case Method::GetBwA:
        case Method::GetBwB:
        case Method::GetBw: return width();
        case Method::GetSplit: return _reply_value(xmlrpc_int(radio->split ? 1 : 0));
        case Method::SetSplit: {
            if (!arg) return needs_arg();
            const auto on = whole_param(*arg, 0, 1);
            if (!on) return _reply_fault(kFaultBadArgument, "Split is 0 or 1");
            return _write(RadioWrite::split(*on == 1));
        }
        case Method::GetPtt: return _reply_value(xmlrpc_int(radio->transmitting ? 1 : 0));
        case Method::SetPtt: {
            if (!arg) return needs_arg();
            const auto on = whole_param(*arg, 0, 1);
            if (!on) return _reply_fault(kFaultBadArgument, "PTT is 0 or 1");
            return _write(RadioWrite::ptt(*on == 1));
        }
        case Method::GetSmeter: return _reply_value(xmlrpc_int(smeter_percent(radio->s_meter)));
        case Method::GetPower: return _reply_value(xmlrpc_int(radio->power));
        case Method::SetPower: {
            if (!arg) return needs_arg();
            const auto watts = arg->number();
            if (!watts || *watts < 0 || *watts > 100) return _reply_fault(kFaultBadArgument, "Power is 5 to 100 W");
            // The radio's lowest power setting is 5 W.
            return _write(RadioWrite::set_power(std::max(5, static_cast<int>(std::nearbyint(*watts)))));
        }
        case Method::GetPowerMeter: return _reply_value(xmlrpc_int(power_watts(radio->tx_power)));
        case Method::GetSwr: return _reply_value(xmlrpc_int(swr_meter_percent(radio->tx_swr)));
        default: break;
    }
    _reply_fault(kFaultUnknownMethod, "Unknown method " + call.method);
}

void XmlRpcSession::_write(const RadioWrite& write) {
    _waiting = true;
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
