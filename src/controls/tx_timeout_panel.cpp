#include "controls/tx_timeout_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "app/binding.h"

namespace tidewell {

TxTimeoutPanel::TxTimeoutPanel(AppContext& app) : _app(app) {
    _build();
    _app.display_feeds().snapshot.subscribe(
        [this](const Snapshot& snap) { _apply_tx_timeout(snap); });
}

void TxTimeoutPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "TX Timeout Safety");
    auto* grid = new QGridLayout(section);

    auto* enable = new QCheckBox("Enable TX Timeout", section);
    enable->setObjectName("txTimeoutEnable");
    bind_check(enable, v.tx_timeout_enabled_var);
    grid->addWidget(enable, 0, 0, 1, 2, Qt::AlignLeft);

    auto* label = new QLabel("Timeout seconds", section);
    label->setContentsMargins(0, 10, 0, 0);
    grid->addWidget(label, 1, 0, Qt::AlignLeft);

    auto* seconds = new QSpinBox(section);
    seconds->setObjectName("txTimeoutSeconds");
    seconds->setAccessibleName("TX timeout (s)");
    seconds->setRange(TX_TIMEOUT_MIN_S, TX_TIMEOUT_MAX_S);  // before binding (default max 99)
    seconds->setSingleStep(1);
    // About eight characters wide, like the other small entry fields.
    seconds->setFixedWidth(seconds->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 36);
    bind_spin(seconds, v.tx_timeout_seconds_var);
    auto* seconds_holder = new QWidget(section);
    auto* holder_layout = new QGridLayout(seconds_holder);
    holder_layout->setContentsMargins(0, 10, 0, 0);
    holder_layout->addWidget(seconds, 0, 0);
    grid->addWidget(seconds_holder, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    _app.place_section(Column::Right, 6, section);
}

void TxTimeoutPanel::_apply_tx_timeout(const Snapshot& snap) {
    // Steady time: a wall-clock step must neither fire the time-out early nor hold it off.
    const double now = _app.clock().now();
    if (!snap.mox) {
        _tx_started_at.reset();
        return;
    }
    if (!_tx_started_at) _tx_started_at = now;
    AppVars& v = _app.vars();
    if (!v.tx_timeout_enabled_var.get()) return;
    if (now - *_tx_started_at < static_cast<double>(v.tx_timeout_seconds_var.get())) return;
    // Not cleared here: until a snapshot shows MOX off, every snapshot tries again.
    _app._log("TX timeout hit. Returning radio to RX.");
    _app._unkey("MOX OFF by timeout");
}

void clamp_loaded_tx_timeout(AppContext& app) {
    // The spin box can only show 5 to 3600; a hand-edited 99999 would otherwise read 3600
    // on screen while the radio was allowed to transmit for over a day.
    Bound<long long>& seconds = app.vars().tx_timeout_seconds_var;
    const long long stored = seconds.get();
    const long long safe = std::clamp<long long>(stored, TX_TIMEOUT_MIN_S, TX_TIMEOUT_MAX_S);
    if (safe == stored) return;
    seconds.set(safe);
    app._log("Settings: tx_timeout_seconds " + std::to_string(stored) + " is outside " +
             std::to_string(TX_TIMEOUT_MIN_S) + "\u2013" + std::to_string(TX_TIMEOUT_MAX_S) +
             "; using " + std::to_string(safe) + ".");
}

}  // namespace tidewell
