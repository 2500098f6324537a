/*
 * Runs the diagnostic switches and writes the extra log lines they allow. The TX meter and
 * heartbeat switches only flip a flag, which the logging functions test on each call. The CAT
 * switch instead installs or removes a callback on the link itself, and that callback must be gone
 * before the link closes. Repeated lines are held back by wall time, with a separate timestamp for
 * each kind, so one kind does not delay another.
 */
#include "diag/diag_log.h"

#include <QGridLayout>
#include <QPushButton>
#include <utility>

#include "app/spoken_state.h"
#include "app/style.h"

namespace tidewell {

namespace {

// Each text is the button's label when off, the stem of its label when on, and its fixed
// accessible name.
constexpr const char* TX_OFF_TEXT = "Log TX Meters";
constexpr const char* CAT_OFF_TEXT = "Log CAT Traffic";
constexpr const char* HB_OFF_TEXT = "Log Heartbeat";

}  // namespace

std::string cat_traffic_line(const std::string& sent, const std::string& reply) {
    if (reply.empty()) return "CAT >> " + sent;
    return "CAT >> " + sent + "  << " + reply;
}

DiagLog::DiagLog(AppContext& app, QWidget* button_row, std::function<void()> clear_display)
    : _app(app) {
    auto* row = new QGridLayout(button_row);
    row->setContentsMargins(0, 0, 0, 4);
    const auto make = [&](int column, const char* text, const char* name) {
        auto* button = new QPushButton(QString::fromUtf8(text), button_row);
        button->setObjectName(QString::fromLatin1(name));
        set_variant(button, "Big");
        row->addWidget(button, 0, column);
        row->setColumnStretch(column, 1);
        return button;
    };
    _log_tx_btn = make(0, TX_OFF_TEXT, "_log_tx_btn");
    _log_cat_btn = make(1, CAT_OFF_TEXT, "_log_cat_btn");
    _log_hb_btn = make(2, HB_OFF_TEXT, "_log_hb_btn");
    // A screen reader keeps the switch's name whatever it shows.
    for (auto [button, text] : {std::pair{_log_tx_btn, TX_OFF_TEXT},
                                std::pair{_log_cat_btn, CAT_OFF_TEXT},
                                std::pair{_log_hb_btn, HB_OFF_TEXT}}) {
        button->setAccessibleName(QString::fromUtf8(text));
        // The flags start false, so the buttons must start in the off look to agree with them.
        _show_switch(button, text, false);
    }
    _log_clear_btn = make(3, "Clear Log", "_log_clear_btn");
    QObject::connect(_log_tx_btn, &QPushButton::clicked, button_row,
                     [this] { _toggle_log_tx_meters(); });
    QObject::connect(_log_cat_btn, &QPushButton::clicked, button_row,
                     [this] { _toggle_log_cat_traffic(); });
    QObject::connect(_log_hb_btn, &QPushButton::clicked, button_row,
                     [this] { _toggle_log_heartbeat(); });
    // The callback moves into the connection and is called without a test, so the caller must pass
    // one that can be called.
    QObject::connect(_log_clear_btn, &QPushButton::clicked, button_row,
                     [clear = std::move(clear_display)] { clear(); });
}

DiagLog::~DiagLog() = default;

// The label is rebuilt from the off text each time instead of being edited, so the suffix cannot
// pile up: "Log Heartbeat" becomes "Log Heartbeat  ON" and then "Log Heartbeat" again.
void DiagLog::_show_switch(QPushButton* button, const char* off_text, bool on) {
    button->setText(QString::fromUtf8(off_text) + (on ? QStringLiteral("  ON") : QString()));
    say_on_off(button, on);
    set_variant(button, on ? "On" : "Big");
}

void DiagLog::_toggle_log_tx_meters() {
    _log_tx_meters = !_log_tx_meters;
    _show_switch(_log_tx_btn, TX_OFF_TEXT, _log_tx_meters);
    _app._log(_log_tx_meters ? "TX meter logging ENABLED \u2014 raw RM/TX/MX data will be logged "
                               "while transmitting."
                             : "TX meter logging disabled.");
}

void DiagLog::_toggle_log_cat_traffic() {
    _log_cat_traffic = !_log_cat_traffic;
    _show_switch(_log_cat_btn, CAT_OFF_TEXT, _log_cat_traffic);
    if (_log_cat_traffic) {
        _app._log("CAT traffic logging ENABLED \u2014 every command/reply will be logged.");
        // Runs on whichever thread exchanged: it only builds the text and posts it. The
        // window drops posts once it has shut down, and the hook is removed before the
        // link closes, so nothing here outlives the window.
        AppContext* app = &_app;
        // The line is built before posting and travels as its own string, because `sent` and
        // `reply` are references that need not last until the posted function runs. Capturing
        // `app` instead of `this` keeps the callback independent of this object.
        _app.cat().set_cat_log_callback([app](const std::string& sent, const std::string& reply) {
            app->post([app, line = cat_traffic_line(sent, reply)] { app->_log(line, "CAT"); });
        });
    } else {
        _app._log("CAT traffic logging disabled.");
        remove_cat_hook();
    }
}

// Only the callback goes: `_log_cat_traffic` and the button keep their state, so
// `log_cat_traffic()` can still return true afterwards.
void DiagLog::remove_cat_hook() {
    _app.cat().set_cat_log_callback(nullptr);
}

void DiagLog::_toggle_log_heartbeat() {
    // The timestamp is not reset, so switching off and on again within the interval does not bring
    // the next heartbeat forward.
    _log_heartbeat = !_log_heartbeat;
    _show_switch(_log_hb_btn, HB_OFF_TEXT, _log_heartbeat);
    _app._log(_log_heartbeat ? "Poll heartbeat logging ENABLED."
                             : "Poll heartbeat logging disabled.");
}

void DiagLog::_log_tx_meter_block(const Snapshot& snap) {
    if (!_log_tx_meters || !snap.tx_active) return;
    if (!snap.tx_debug_raw || snap.tx_debug_raw->empty()) return;
    const double now = _app.wall_time();
    // With a block written at 10.0 s, a snapshot at 11.0 is skipped and one at 11.5 is logged.
    // Skipped snapshots leave the timestamp alone; otherwise frequent snapshots would keep pushing
    // the next block away.
    if (now - _tx_debug_last_log_ts < TX_LOG_INTERVAL_S) return;
    _tx_debug_last_log_ts = now;
    _app._log("TX meter debug:", "TX_METERS");
    for (const std::string& line : *snap.tx_debug_raw) _app._log(line, "TX_METERS");
}

void DiagLog::_log_tx_state_from_snapshot(const Snapshot& snap, bool force) {
    const bool tx = snap.tx_active;
    // `_last_tx_active` starts empty, which equals neither true nor false, so the first snapshot
    // counts as a change. A forced call while receiving records the state without a "PTT OFF"
    // line, but still writes the raw line below.
    if (force || _last_tx_active != tx) {
        _last_tx_active = tx;
        if (tx) {
            _app._log("PTT ON \u2014 transmitting.", "TX_STATE");
        } else if (!force) {
            _app._log("PTT OFF \u2014 back to RX.", "TX_STATE");
        }
    }

    // Empty raw replies are logged too: "TX= MX=" is exactly what shows a radio that did
    // not answer its state reads.
    if (!(_log_tx_meters || force) || !(tx || force)) return;
    const double now = _app.wall_time();
    // A forced line ignores the interval yet restarts it: after one at 20.0 s, an ordinary one at
    // 21.0 is dropped.
    if (!force && now - _tx_state_last_log_ts < TX_LOG_INTERVAL_S) return;
    _tx_state_last_log_ts = now;
    _app._log("TX state raw: TX=" + snap.tx_state_raw.TX + " MX=" + snap.tx_state_raw.MX,
              "TX_STATE");
}

void DiagLog::_log_poll_heartbeat() {
    if (!_log_heartbeat) return;
    const double now = _app.wall_time();
    // Polls closer together than the interval add nothing: after a heartbeat at 100 s, the next
    // can come at 105 s.
    if (now - _poll_heartbeat_ts < HEARTBEAT_INTERVAL_S) return;
    _poll_heartbeat_ts = now;
    _app._log("Polling heartbeat", "HEARTBEAT");
}

}  // namespace tidewell
