// The "TX Timeout Safety" section: arms the transmit time-out and sets its length.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "app/binding.h"
#include "app/tidewell_app.h"

namespace tidewell {

void TidewellApp::_build_tx_timeout_panel() {
    QGroupBox* section = _section(_frame, "TX Timeout Safety");
    auto* grid = new QGridLayout(section);

    auto* enable = new QCheckBox("Enable TX Timeout", section);
    enable->setObjectName("txTimeoutEnable");
    bind_check(enable, _vars.tx_timeout_enabled_var);
    grid->addWidget(enable, 0, 0, 1, 2, Qt::AlignLeft);

    auto* label = new QLabel("Timeout seconds", section);
    label->setContentsMargins(0, 10, 0, 0);
    grid->addWidget(label, 1, 0, Qt::AlignLeft);

    auto* seconds = new QSpinBox(section);
    seconds->setObjectName("txTimeoutSeconds");
    seconds->setRange(TX_TIMEOUT_MIN_S, TX_TIMEOUT_MAX_S);  // before binding (default max 99)
    seconds->setSingleStep(1);
    // About eight characters wide, like the other small entry fields.
    seconds->setFixedWidth(seconds->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 36);
    bind_spin(seconds, _vars.tx_timeout_seconds_var);
    auto* seconds_holder = new QWidget(section);
    auto* holder_layout = new QGridLayout(seconds_holder);
    holder_layout->setContentsMargins(0, 10, 0, 0);
    holder_layout->addWidget(seconds, 0, 0);
    grid->addWidget(seconds_holder, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    place_section(Column::Right, 6, section);
}

void TidewellApp::_clamp_loaded_tx_timeout() {
    // The spin box can only show 5 to 3600; a hand-edited 99999 would otherwise read 3600
    // on screen while the radio was allowed to transmit for over a day.
    const long long stored = _vars.tx_timeout_seconds_var.get();
    const long long safe = std::clamp<long long>(stored, TX_TIMEOUT_MIN_S, TX_TIMEOUT_MAX_S);
    if (safe == stored) return;
    _vars.tx_timeout_seconds_var.set(safe);
    _log("Settings: tx_timeout_seconds " + std::to_string(stored) + " is outside " +
         std::to_string(TX_TIMEOUT_MIN_S) + "\u2013" + std::to_string(TX_TIMEOUT_MAX_S) +
         "; using " + std::to_string(safe) + ".");
}

}  // namespace tidewell
