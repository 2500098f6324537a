// The "TX Timeout Safety" section: arms the transmit time-out and sets its length.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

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
    seconds->setRange(5, 3600);  // before binding, so a stored value is not cut to 99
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

}  // namespace tidewell
