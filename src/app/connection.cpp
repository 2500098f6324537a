// Bringing the radio link up and keeping it up: the port list, automatic and manual
// connects, the identity probe, loss handling with its reconnect loop, power-off, and the
// guard every operator action passes through.
#include <QPushButton>
#include <charconv>
#include <exception>

#include "app/serial_access_help.h"
#include "app/style.h"
#include "app/tidewell_app.h"
#include "radio/errors.h"
#include "radio/quoted_reply.h"
#include "share/net/radio_sharing.h"

namespace tidewell {

namespace {

constexpr const char* RADIO_NOT_RESPONDING_TEXT =
    "The COM port opened but the radio is not answering CAT commands.\n"
    "\n"
    "This usually happens when the radio's mode selector is set to\n"
    "RTTY or a DATA sub-mode that locks the Enhanced COM port.\n"
    "\n"
    "Fix: On the physical radio, press the MODE button and select\n"
    "USB, LSB, FM, AM, or CW — then click Connect again.";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// The baud setting as a whole number. A hand-edited settings file may hold anything, and
// the connect must then fail with a readable message rather than open at a wrong speed.
int parse_baud(const std::string& text) {
    std::string digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
    int value = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || err != std::errc() || end != digits.data() + digits.size()) {
        throw NumberFormatError("Baud rate is not a whole number: " + quoted_reply(text));
    }
    return value;
}

std::string join(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += separator;
        out += name;
    }
    return out;
}

}  // namespace

void TidewellApp::_refresh_ports() {
    std::vector<SerialPortEntry> ports;
    try {
        if (_env.list_ports) ports = ordered_ports(_env.list_ports());
    } catch (const std::exception&) {
        ports.clear();  // no serial support or the listing failed: no choices
    }
    std::vector<std::string> names;
    for (const auto& port : ports) names.push_back(port.device);
    _set_port_choices(ports);
    // Without a stored port the best one is chosen: the radio's own when it is plugged in.
    if (trimmed(_vars.port_var.get()).empty() && !names.empty()) _vars.port_var.set(names.front());
    _log("Ports: " + (names.empty() ? std::string("none found") : join(names, ", ")));
}

void TidewellApp::_auto_connect_on_start() {
    const std::string port = trimmed(_vars.port_var.get());
    if (port.empty()) {
        _log("Auto-connect skipped: no COM port in settings.");
        return;
    }
    _log("Auto-connect: trying " + port + " at " + _vars.baud_var.get() + " baud…");
    _connect(true);
}

void TidewellApp::_connect(bool autoconnect) {
    const std::string port = trimmed(_vars.port_var.get());
    if (port.empty()) {
        if (autoconnect) {
            _log("Auto-connect: no COM port configured.");
        } else {
            dialogs().warning("COM Port", "Choose the Enhanced COM port.");
        }
        return;
    }

    bool opened = false;
    try {
        const int baud = parse_baud(_vars.baud_var.get());
        _cat->connect(port, baud, _vars.rts_enabled_var.get());
        opened = true;
        // Pollers of an earlier link end now, before anything below can run posted
        // closures (a modal dialog does), so their late loss notice is dropped.
        _retire_pollers();
        // Sharing clients wait for the first snapshot of this link; MOX off owed since a
        // loss goes out first.
        _sharing->on_link_up();

        _vars.connected_var.set("Connected: " + port);
        _update_power_button(true);
        _log("Connected to " + port + " at " + std::to_string(baud) + " baud");
        _save_settings();

        // The probe never ends the connection: a radio in a CAT-blocking mode still has
        // an open port, and the first poll decides.
        bool answered = false;
        try {
            const std::string id = _cat->get_id();
            if (!id.empty()) {
                _log("Radio ID confirmed: " + id);
                answered = true;
            } else {
                _log(
                    "WARNING: Connected to port but radio returned no ID. Check radio mode — "
                    "see below.");
            }
        } catch (const std::exception& error) {
            _log(std::string("WARNING: CAT probe failed after connect — radio may be in "
                             "RTTY/DATA mode: ") +
                 error.what());
        }
        if (!answered && !autoconnect)
            dialogs().warning("Radio Not Responding", RADIO_NOT_RESPONDING_TEXT);
        if (answered) _switch_off_auto_information();

        _schedule_connect_refresh(150);
        _start_polling();
    } catch (const std::exception& error) {
        // A port that opened but whose set-up failed is closed again, so the status and
        // the link agree ("Disconnected" with no port held).
        if (opened) {
            _retire_pollers();
            _cat->disconnect();
        }
        _vars.connected_var.set("Disconnected");
        _update_power_button(false);
        const std::string message = error.what();
        const std::string help = connect_failure_help(error, port);
        if (autoconnect) {
            _log("Auto-connect failed (radio may be off or port busy): " + message);
            if (!help.empty()) _log(help);
            _log("You can connect manually using the Connect button.");
        } else {
            dialogs().error("Connect failed", help.empty() ? message : message + "\n" + help);
            _log("Connect failed: " + message);
            if (!help.empty()) _log(help);
        }
    }
}

// A radio left with its auto information on (by another program) reports every change
// by itself, and those lines land among the replies. The link sets them aside, but they
// cost time and make every read longer to sort out, so they are switched off.
void TidewellApp::_switch_off_auto_information() {
    try {
        const YaesuCAT::Reply reply = _cat->exchange("AI");
        const bool was_on = reply.status == ReplyScan::Status::Answered &&
                            reply.text.size() >= 4 && reply.text[2] != '0';
        _cat->write_only("AI0");
        if (was_on) {
            _log("Auto information was on; switched it off (AI0;) so the radio's own reports "
                 "do not mix with its replies.");
        }
    } catch (const std::exception&) {
        // The link is failing; the first poll finds out and says so.
    }
}

bool TidewellApp::_require_connection() {
    if (_cat->is_connected()) return true;
    dialogs().warning("Not connected", "Connect to the FTDX-10 Enhanced COM port first.");
    return false;
}

void TidewellApp::_update_power_button(bool connected) {
    if (!_power_btn) return;
    _power_btn->setText(connected ? "Radio On" : "Power Off");
    set_variant(_power_btn, connected ? "On" : "Danger");
}

void TidewellApp::_power_off() {
    if (!_require_connection()) return;
    if (!dialogs().ask_yes_no("Power off", "Send CAT Power Off to the radio?")) return;
    _safe_call([this] { _cat->power_off(); }, "Power Off command sent");
}

void TidewellApp::_on_connection_lost() {
    _vars.connected_var.set("Disconnected");
    _update_power_button(false);
    _cat->disconnect();  // the S-meter poller sees the closed link and ends
    _sharing->on_link_lost();
    _log("Connection lost — will retry in 5 seconds…");
    _timers.cancel(_reconnect_after_id);
    _reconnect_after_id = _timers.after(RECONNECT_DELAY_MS, [this] {
        _reconnect_after_id = 0;
        _schedule_reconnect();
    });
}

void TidewellApp::_schedule_reconnect() {
    if (_cat->is_connected()) return;  // connected meanwhile: the loop ends
    if (trimmed(_vars.port_var.get()).empty()) return;
    _connect(true);
    if (_cat->is_connected()) return;
    _timers.cancel(_reconnect_after_id);
    _reconnect_after_id = _timers.after(RECONNECT_DELAY_MS, [this] {
        _reconnect_after_id = 0;
        _schedule_reconnect();
    });
}

}  // namespace tidewell
