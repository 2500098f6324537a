/*
 * Runs one rigctld client's conversation over a byte stream. Incoming bytes gather in a buffer,
 * _pump cuts whole lines from it, and each line is parsed and answered at once or turned into a
 * radio write. A write stops the pump until write_finished sends its reply, which keeps replies in
 * the order of the requests. Over-long lines and floods behind a pending write are bounded, and
 * once the session is closed further input is ignored.
 */
#include "share/rigctld/rigctld_session.h"

#include <charconv>
#include <cmath>

#include "share/hamlib_names.h"
#include "share/rigctld/dump_state.h"

namespace tidewell {

namespace {

using Op = RigctldOp;

// A number as Hamlib's clients write it, with a decimal point whatever the desktop's
// language (the C library's conversions follow it); "inf", "nan", hexadecimal forms,
// trailing junk and blanks fail.
std::optional<double> parse_real(const std::string& text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const char first = text.front();
    // from_chars would accept "inf" and "nan", so the first character must already look like a
    // number. "-inf" gets past this test and is caught by isfinite below.
    if (!(first == '-' || first == '+' || first == '.' || (first >= '0' && first <= '9'))) {
        return std::nullopt;
    }
    std::string_view digits = text;
    // from_chars takes a minus sign but no plus sign, so the plus is removed by hand.
    if (first == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end must be reached: "0x1F" parses as 0 and stops at the x, so it fails here. A lone "+"
    // leaves no digits and fails too.
    if (digits.empty() || err != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whole numbers only: "1.0" stops at the point and gives nothing, as does a value too large for
// long long.
std::optional<long long> parse_int(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Hertz, rounded to the nearest whole (halves to even); nothing for a negative value or
// one beyond any radio.
std::optional<std::int64_t> parse_hz(const std::string& text) {
    const auto value = parse_real(text);
    // The upper bound also keeps the cast below within the range of a 64-bit integer.
    if (!value || *value < 0 || *value > 1e12) return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(*value));
}

// Six decimals after a point, as Hamlib writes levels, whatever the desktop's language.
std::string real_text(double value) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the buffer is large enough.
    char text[400];
    const auto [end, err] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return err == std::errc() ? std::string(text, end) : std::string("0.000000");
}

// A radio mode with no Hamlib name becomes an empty value. The line is still sent, so a client
// counting lines stays in step.
std::string mode_text(const std::string& radio_mode) {
    return std::string(hamlib_mode_name(radio_mode).value_or(""));
}

}  // namespace

// Folds the sharing errors into the fewer numbers rigctld has; both PTT refusals look the same to
// the client. The return after the switch covers a value outside the enum.
int rigctld_code(ShareError error) {
    switch (error) {
        case ShareError::None: return kRigOk;
        case ShareError::BadArgument: return kRigInvalid;
        case ShareError::NotSupported: return kRigNotAvailable;
        case ShareError::PttNotAllowed:
        case ShareError::PttHeld: return kRigRejected;
        case ShareError::Busy: return kRigBusy;
        case ShareError::RadioAway:
        case ShareError::RadioFailed:
        case ShareError::ShuttingDown: return kRigIo;
    }
    return kRigIo;
}

RigctldSession::RigctldSession(SessionHost& host) : _host(host) {}

void RigctldSession::receive(std::string_view bytes) {
    if (_closed) return;
    // While skipping, the buffer is empty, since _pump cleared it and nothing has been added
    // since. Bytes are dropped up to and including the line break, and what follows starts a fresh
    // line.
    if (_skipping) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) return;
        bytes.remove_prefix(end + 1);
        _skipping = false;
    }
    _buffer.append(bytes);
    // Checked only while a write is pending, because otherwise _pump uses up the lines straight
    // away. Exactly 65536 held bytes are still accepted.
    if (_waiting && _buffer.size() > kMaxWaiting) {
        // It keeps sending while its last request waits for the radio: cut it off
        // rather than hold its flood.
        _closed = true;
        _host.close();
        return;
    }
    _pump();
}

void RigctldSession::write_finished(const WriteOutcome& outcome) {
    // An outcome that arrives after the session closed, or with no write pending, gets no reply.
    if (!_waiting || _closed) return;
    // The flag must be cleared before _pump, which would otherwise stop at once. The reply goes
    // out first because a queued line may start another write and overwrite _waiting_for.
    _waiting = false;
    _reply_code(_waiting_for, rigctld_code(outcome.error));
    _pump();
}

void RigctldSession::_pump() {
    // Both flags are tested again after each line, since handling one can start a write or close
    // the session. With "F 14074000" and "f" received together, the second line stays in the
    // buffer until the first has its outcome.
    while (!_waiting && !_closed) {
        const auto end = _buffer.find('\n');
        if (end == std::string::npos) {
            // No line break yet: up to 1024 bytes wait for more input. Beyond that the error is
            // sent once, and _skipping makes receive drop the rest of the line.
            if (_buffer.size() > kMaxLine) {
                _host.send("RPRT " + std::to_string(kRigInvalid) + "\n");
                _buffer.clear();
                _skipping = true;
            }
            return;
        }
        // Here the end of the over-long line is already in the buffer, so it can be erased at once
        // without entering the skipping state.
        if (end > kMaxLine) {
            _host.send("RPRT " + std::to_string(kRigInvalid) + "\n");
            _buffer.erase(0, end + 1);
            continue;
        }
        // The line is copied and removed before it is handled, so the buffer holds only unhandled
        // input if handling stops the pump.
        const std::string line = _buffer.substr(0, end);
        _buffer.erase(0, end + 1);
        _handle(line);
    }
}

void RigctldSession::_handle(std::string_view line) {
    const RigctldRequest request = parse_rigctld_line(line);
    if (request.name.empty()) {
        // A blank line asks nothing; an extended prefix alone has no command to name.
        if (request.extended()) _host.send("RPRT " + std::to_string(kRigNotImplemented) + "\n");
        return;
    }
    // The CR is cut here as in the parser; note_request would otherwise show it as a question
    // mark.
    std::string_view shown = line;
    if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
    // Unknown commands and wrong argument counts are noted too; blank lines and a lone prefix are
    // not.
    note_request(shown);
    _answer(request);
}

void RigctldSession::_answer(const RigctldRequest& request) {
    // This must come first because the code below dereferences command. The argument check that
    // follows is what makes args[0] and args[1] valid in the cases that use them unguarded.
    if (!request.command) return _reply_code(request, kRigNotImplemented);
    if (request.bad_arguments) return _reply_code(request, kRigInvalid);
    const auto& args = request.args;

    // What needs no radio.
    switch (request.command->op) {
        case Op::Quit:
            // The reply is sent before closing, as the host lets sent bytes go out first. _closed
            // then stops the pump, so lines after a quit are not run.
            _reply_code(request, kRigOk);
            _closed = true;
            _host.close();
            return;
        case Op::DumpState:
            if (request.extended()) {
                // The plain answer ends with its own "done" line and has no RPRT; the extended
                // form adds a header and a result code.
                _host.send("dump_state:" + std::string(1, request.separator) + rigctld_dump_state() +
                           "RPRT 0\n");
            } else {
                _host.send(rigctld_dump_state());
            }
            return;
        case Op::ChkVfo:
            _host.send(request.extended() ? "ChkVFO: 0\n" : "0\n");
            return;
        case Op::GetLockMode:
            return _reply_values(request, {{"Locked", "0"}});
        case Op::SetLockMode:
        case Op::DumpCaps:
            return _reply_code(request, kRigNotAvailable);
        case Op::SetVfoOpt:
            // Clients need not name a VFO in every command (but may, where it matters).
            if (args[0] == "0") return _reply_code(request, kRigOk);
            return _reply_code(request, args[0] == "1" ? kRigNotAvailable : kRigInvalid);
        case Op::GetInfo:
            return _reply_values(request, {{"Info", "Yaesu FTDX-10 via Tidewell"}});
        default:
            break;
    }

    // One view serves the whole answer, so the active VFO, the split state and the frequencies
    // belong together. Commands handled above still work while the radio is away; the ones below
    // get the I/O error.
    const auto radio = _host.view();
    if (!radio) return _reply_code(request, kRigIo);
    char target = radio->active;
    // The parser sets vfo only for names is_vfo_name accepts, and the dereference relies on
    // resolve_vfo_name knowing the same names.
    if (request.vfo) target = *resolve_vfo_name(*request.vfo, *radio);
    // Taken from the active VFO, not from target: the split frequency and mode commands work on
    // this one even if the client put a VFO name first.
    const char other = radio->other();

    switch (request.command->op) {
        case Op::GetFreq:
            return _reply_values(request, {{"Frequency", std::to_string(radio->hz(target))}});
        case Op::SetFreq: {
            const auto hz = parse_hz(args[0]);
            if (!hz) return _reply_code(request, kRigInvalid);
            return _write(request, RadioWrite::frequency(target, *hz));
        }
        case Op::GetMode:
            return _reply_values(request, {{"Mode", mode_text(radio->mode(target))}, {"Passband", "0"}});
        case Op::SetMode:
        case Op::SetSplitMode: {
            const auto mode = radio_mode_for_hamlib(args[0]);
            // The passband is taken as said (-1 and 0 mean "no change") but not set: the
            // radio's filter is not among the shared controls.
            if (!mode || (args.size() > 1 && !parse_int(args[1]))) {
                return _reply_code(request, kRigInvalid);
            }
            const char vfo = request.command->op == Op::SetMode ? target : other;
            return _write(request, RadioWrite::set_mode(vfo, std::string(*mode)));
        }
        case Op::GetVfo:
            return _reply_values(request, {{"VFO", hamlib_vfo_name(radio->active)}});
        case Op::SetVfo: {
            // The parser leaves the VFO name of this command among the arguments, since its table
            // row allows no leading VFO.
            const auto vfo = resolve_vfo_name(args[0], *radio);
            if (!vfo) return _reply_code(request, kRigInvalid);
            return _write(request, RadioWrite::active_vfo(*vfo));
        }
        case Op::GetSplitVfo:
            return _reply_values(request, {{"Split", radio->split ? "1" : "0"},
                                           {"TX VFO", hamlib_vfo_name(radio->tx_vfo())}});
        case Op::SetSplitVfo: {
            const auto split = parse_int(args[0]);
            // For split off, a second argument is accepted without being looked at.
            if (!split || (*split != 0 && *split != 1)) return _reply_code(request, kRigInvalid);
            if (*split == 1 && args.size() > 1) {
                // The radio transmits on the VFO that is not active: that is the only
                // transmit VFO split can have. "TX" names it whatever split is now.
                const bool names_tx = args[1].size() == 2 && (args[1][0] | 0x20) == 't' &&
                                      (args[1][1] | 0x20) == 'x';
                const auto tx = names_tx ? std::optional<char>(other) : resolve_vfo_name(args[1], *radio);
                // With VFO A active, "S 1 VFOB" passes and "S 1 VFOA" is refused as invalid.
                if (!tx || *tx != other) return _reply_code(request, kRigInvalid);
            }
            return _write(request, RadioWrite::split(*split == 1));
        }
        case Op::GetSplitFreq:
            return _reply_values(request, {{"TX Frequency", std::to_string(radio->hz(other))}});
        case Op::SetSplitFreq: {
            const auto hz = parse_hz(args[0]);
            if (!hz) return _reply_code(request, kRigInvalid);
            return _write(request, RadioWrite::frequency(other, *hz));
        }
        case Op::GetSplitMode:
            return _reply_values(request,
                                 {{"TX Mode", mode_text(radio->mode(other))}, {"TX Passband", "0"}});
        case Op::GetPtt:
            // Reports transmitting rather than mox, so a transmission that CAT did not start also
            // reads as 1.
            return _reply_values(request, {{"PTT", radio->transmitting ? "1" : "0"}});
        case Op::SetPtt: {
            const auto ptt = parse_int(args[0]);
            if (!ptt || *ptt < 0 || *ptt > 3) return _reply_code(request, kRigInvalid);
            // Values 1 to 3 all key the radio in the same way.
            return _write(request, RadioWrite::ptt(*ptt != 0));
        }
        case Op::GetLevel: {
            const HamlibLevel* level = find_hamlib_level(args[0]);
            if (!level) return _reply_code(request, kRigInvalid);
            const double value = hamlib_level_value(*level, *radio);
            // The empty label makes the extended form print the bare value. Integer levels are
            // written without decimals, the others with six.
            return _reply_values(request, {{"", level->integer ? std::to_string(static_cast<long long>(value))
                                                               : real_text(value)}});
        }
        case Op::SetLevel: {
            const HamlibLevel* level = find_hamlib_level(args[0]);
            if (!level) return _reply_code(request, kRigInvalid);
            // A known but read-only level gets "not available", an unknown one "invalid"; this is
            // settled before the value is read.
            if (!level->settable) return _reply_code(request, kRigNotAvailable);
            const auto value = parse_real(args[1]);
            if (!value || *value < 0.0 || *value > 1.0) return _reply_code(request, kRigInvalid);
            // The radio's lowest power setting is 5 %.
            const int percent = std::max(5, static_cast<int>(std::nearbyint(*value * 100.0)));
            return _write(request, RadioWrite::set_power(percent));
        }
        case Op::GetPowerstat:
            // Reaching this point means the host gave a view, so the answer is fixed; with the
            // radio away the client already got the I/O error.
            return _reply_values(request, {{"Power Status", "1"}});
        case Op::SetPowerstat:
            // Switching the radio off (0) or to standby (2) is the operator's alone.
            if (args[0] == "1") return _reply_code(request, kRigOk);
            return _reply_code(request, (args[0] == "0" || args[0] == "2") ? kRigNotAvailable : kRigInvalid);
        case Op::GetVfoInfo: {
            const auto vfo = args.empty() ? std::optional<char>(radio->active) : resolve_vfo_name(args[0], *radio);
            if (!vfo) return _reply_code(request, kRigInvalid);
            return _reply_values(request, {{"Freq", std::to_string(radio->hz(*vfo))},
                                           {"Mode", mode_text(radio->mode(*vfo))},
                                           {"Width", "0"},
                                           {"Split", radio->split ? "1" : "0"},
                                           {"SatMode", "0"}});
        }
        default:
            // The operations the first switch answers have returned before this point.
            return _reply_code(request, kRigNotImplemented);
    }
}

// The request is copied because the caller's goes out of scope before the outcome arrives. The
// state is set before submit so that it is complete whenever the host reports back.
void RigctldSession::_write(const RigctldRequest& request, const RadioWrite& write) {
    _waiting = true;
    _waiting_for = request;
    _host.submit(write);
}

namespace {

// Builds the echo that opens an extended reply. The long name is used even if the letter was
// typed: "+F VFOB 14074000" gives "set_freq: VFOB 14074000". An unknown command is echoed as
// typed, without its backslash.
std::string extended_header(const RigctldRequest& request) {
    std::string_view name = request.name;
    if (name.starts_with('\\')) name.remove_prefix(1);
    std::string header(request.command ? request.command->long_name : name);
    header += ':';
    std::string words;
    if (request.vfo) words = *request.vfo;
    for (const auto& arg : request.args) {
        if (!words.empty()) words += ' ';
        words += arg;
    }
    if (!words.empty()) header += ' ' + words;
    return header;
}

}  // namespace

void RigctldSession::_reply_code(const RigctldRequest& request, int code) {
    const std::string report = "RPRT " + std::to_string(code) + "\n";
    if (request.extended()) {
        // With ";" as prefix, a successful "F 14074000" is answered on one line: "set_freq:
        // 14074000;RPRT 0".
        _host.send(extended_header(request) + request.separator + report);
    } else {
        _host.send(report);
    }
}

// For "f" at 14074000 Hz the plain reply is just that number on a line, with no RPRT. The extended
// reply has the header, "Frequency: 14074000" and "RPRT 0".
void RigctldSession::_reply_values(
    const RigctldRequest& request,
    std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out;
    if (request.extended()) {
        out = extended_header(request) + request.separator;
        for (const auto& [label, value] : values) {
            if (!label.empty()) out.append(label).append(": ");
            out += value;
            out += request.separator;
        }
        out += "RPRT 0\n";
    } else {
        for (const auto& [label, value] : values) out += value + "\n";
    }
    _host.send(out);
}

}  // namespace tidewell
