// Bringing the radio link up and keeping it up: the port list, automatic and manual
// connects, the identity probe, polling runs, and loss handling with its reconnect loop.
#include "app/link_keeper.h"

#include <charconv>
#include <exception>
#include <utility>

#include "app/serial_access_help.h"
#include "controls/live_panel.h"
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

LinkKeeper::LinkKeeper(AppContext& app, LinkStation& station, RadioSharing& sharing,
                       InitialReadout& readout, ListPorts list_ports,
                       std::function<void()> save_settings)
    : _app(app), _station(station), _sharing(sharing), _readout(readout),
      _list_ports(std::move(list_ports)), _save_settings(std::move(save_settings)) {
    _station.set_link_lost_listener([this](const std::string& error) { _on_link_lost(error); });
}

void LinkKeeper::stop() {
    _stopped = true;
    // What the station finds from now on is no longer this keeper's to act on.
    _station.set_link_lost_listener({});
    _stop_polling();
}

void LinkKeeper::_start_polling() {
    _station.start_polling();
}

void LinkKeeper::_stop_polling() {
    ++_link_run;
    _station.stop_polling();
}

// Station thread: polling found the link gone and has stopped.
void LinkKeeper::_on_link_lost(const std::string& error) {
    _app.post([this, run = _polled_run, error] {
        if (run != _link_run || _stopped) return;  // that link was replaced meanwhile
        // A link closed under the poll (a failed action closed it) needs no reason of its own.
        if (error != NotConnectedError().what()) _app._log("Polling stopped: " + error);
        _on_connection_lost();
    });
}

void LinkKeeper::_refresh_ports() {
    std::vector<SerialPortEntry> ports;
    try {
        if (_list_ports) ports = ordered_ports(_list_ports());
    } catch (const std::exception&) {
        ports.clear();  // no serial support or the listing failed: no choices
    }
    std::vector<std::string> names;
    for (const auto& port : ports) names.push_back(port.device);
    if (_live) _live->set_port_choices(ports);
    // Without a stored port the best one is chosen: the radio's own when it is plugged in.
    if (trimmed(_app.vars().port_var.get()).empty() && !names.empty()) _app.vars().port_var.set(names.front());
    _app._log("Ports: " + (names.empty() ? std::string("none found") : join(names, ", ")));
}

void LinkKeeper::_auto_connect_on_start() {
    const std::string port = trimmed(_app.vars().port_var.get());
    if (port.empty()) {
        _app._log("Auto-connect skipped: no COM port in settings.");
        return;
    }
    _app._log("Auto-connect: trying " + port + " at " + _app.vars().baud_var.get() + " baud…");
    _connect(true);
}

void LinkKeeper::_connect(bool autoconnect, std::function<void(bool connected)> then) {
    const std::string port = trimmed(_app.vars().port_var.get());
    if (port.empty()) {
        if (autoconnect) {
            _app._log("Auto-connect: no COM port configured.");
        } else {
            _app.dialogs().warning("COM Port", "Choose the Enhanced COM port.");
        }
        if (then) then(false);
        return;
    }

    auto result = std::make_shared<ConnectResult>();
    result->port = port;
    try {
        result->baud = parse_baud(_app.vars().baud_var.get());
    } catch (...) {
        result->open_error = std::current_exception();
        _finish_connect(*result, autoconnect, then);
        return;
    }
    // Polling of the link being replaced ends now, and a loss notice of it that is still
    // on its way is dropped.
    _stop_polling();
    const std::uint64_t run = _link_run;
    // The identity probe and switching off the radio's own reports belong to the same
    // unit as the open, so nothing else speaks to a link that is not yet known good.
    auto probe = [this, result, run](YaesuCAT& link) {
        _polled_run = run;
        result->probed = true;
        try {
            result->id = link.get_id();
        } catch (const std::exception& error) {
            result->probe_error = error.what();
            return;
        }
        if (result->id.empty()) return;
        // A radio left with its auto information on (by another program) reports every
        // change by itself, and those lines land among the replies. The link sets them
        // aside, but they cost time and make every read longer to sort out.
        try {
            const YaesuCAT::Reply reply = link.exchange("AI");
            result->auto_information_was_on = reply.status == ReplyScan::Status::Answered &&
                                               reply.text.size() >= 4 && reply.text[2] != '0';
            link.write_only("AI0");
        } catch (const std::exception&) {
            // The link is failing; the first poll finds out and says so.
        }
    };
    _station.connect(
        port, result->baud, _app.vars().rts_enabled_var.get(),
        [this, result, autoconnect, then](const WorkOutcome& outcome) {
            if (outcome.error) result->open_error = outcome.error;
            _app.post([this, result, autoconnect, then] {
                _finish_connect(*result, autoconnect, then);
            });
        },
        std::move(probe));
}

void LinkKeeper::_finish_connect(const ConnectResult& result, bool autoconnect,
                                  const std::function<void(bool)>& then) {
    if (_stopped) return;
    const std::string& port = result.port;
    try {
        if (result.open_error) std::rethrow_exception(result.open_error);
        // Sharing clients wait for the first snapshot of this link; MOX off owed since a
        // loss goes out first.
        _sharing.on_link_up();

        _app.vars().connected_var.set("Connected: " + port);
        if (_live) _live->show_link(true);
        _app._log("Connected to " + port + " at " + std::to_string(result.baud) + " baud");
        _save_settings();  // throws on a failed write

        // The probe never ends the connection: a radio in a CAT-blocking mode still has
        // an open port, and the first poll decides.
        const bool answered = !result.id.empty();
        if (answered) {
            _app._log("Radio ID confirmed: " + result.id);
        } else if (result.probe_error.empty()) {
            _app._log(
                "WARNING: Connected to port but radio returned no ID. Check radio mode — "
                "see below.");
        } else {
            _app._log(std::string("WARNING: CAT probe failed after connect — radio may be in "
                             "RTTY/DATA mode: ") +
                 result.probe_error);
        }
        if (!answered && !autoconnect)
            _app.dialogs().warning("Radio Not Responding", RADIO_NOT_RESPONDING_TEXT);
        if (result.auto_information_was_on) {
            _app._log("Auto information was on; switched it off (AI0;) so the radio's own reports "
                 "do not mix with its replies.");
        }

        _readout._schedule_connect_refresh(150);
        _start_polling();
        if (then) then(true);
    } catch (const std::exception& error) {
        // A port that opened but whose set-up failed is closed again, so the status and
        // the link agree ("Disconnected" with no port held).
        if (!result.open_error) {
            _stop_polling();
            _station.disconnect();
        }
        _app.vars().connected_var.set("Disconnected");
        if (_live) _live->show_link(false);
        const std::string message = error.what();
        const std::string help = connect_failure_help(error, port);
        if (autoconnect) {
            _app._log("Auto-connect failed (radio may be off or port busy): " + message);
            if (!help.empty()) _app._log(help);
            _app._log("You can connect manually using the Connect button.");
        } else {
            _app.dialogs().error("Connect failed", help.empty() ? message : message + "\n" + help);
            _app._log("Connect failed: " + message);
            if (!help.empty()) _app._log(help);
        }
        if (then) then(false);
    }
}

void LinkKeeper::_on_connection_lost() {
    _app.vars().connected_var.set("Disconnected");
    if (_live) _live->show_link(false);
    _stop_polling();
    _station.disconnect();
    _sharing.on_link_lost();
    _app._log("Connection lost — will retry in 5 seconds…");
    _app.cancel_after(_reconnect_after_id);
    _reconnect_after_id = _app.after(RECONNECT_DELAY_MS, [this] {
        _reconnect_after_id = 0;
        _schedule_reconnect();
    });
}

void LinkKeeper::_schedule_reconnect() {
    if (_app.cat().is_connected()) return;  // connected meanwhile: the loop ends
    if (trimmed(_app.vars().port_var.get()).empty()) return;
    _connect(true, [this](bool connected) {
        if (connected || _stopped || _app.cat().is_connected()) return;
        _app.cancel_after(_reconnect_after_id);
        _reconnect_after_id = _app.after(RECONNECT_DELAY_MS, [this] {
            _reconnect_after_id = 0;
            _schedule_reconnect();
        });
    });
}

}  // namespace tidewell
