#include "meters/s_meter_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "app/binding.h"
#include "app/style.h"
#include "meters/s_meter_canvas.h"
#include "meters/s_meter_scale.h"
#include "meters/steady_label.h"
#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

std::string raw_readout(int raw) {
    return "raw: " + std::to_string(raw) + " / " + std::to_string(SM_MAX_RAW) +
           "  (S9_RAW=" + std::to_string(S9_RAW) + "  step=" + std::to_string(SM_DB_STEP) +
           "/10dB)";
}

// Every text a label of the section can show, for sizing it once.
QStringList all_s_labels(const QString& prefix) {
    QStringList labels;
    for (int raw = 0; raw <= SM_MAX_RAW; ++raw) {
        const QString label = prefix + QString::fromStdString(_s_label_from_raw(raw));
        if (!labels.contains(label)) labels << label;
    }
    return labels;
}

QStringList raw_readouts() {
    // Three digits of each kind cover the widest digit of any font.
    QStringList texts;
    for (int digit = 1; digit <= 9; ++digit) {
        const int raw = std::min(SM_MAX_RAW, digit * 111);
        texts << QString::fromStdString(raw_readout(raw));
    }
    return texts;
}

QLabel* steady_label(QWidget* parent, const char* name, const char* spoken,
                     Bound<std::string>& value, const char* variant, const QStringList& texts) {
    auto* label = new SteadyLabel(texts, parent);
    label->setObjectName(name);
    label->setAccessibleName(QString::fromUtf8(spoken));
    set_variant(label, variant);
    bind_label(label, value);
    return label;
}

}  // namespace

SMeterPanel::SMeterPanel(AppContext& app) : _app(app) {
    _section = app._section(app.canvas_frame(), "S-Meter (Live from Radio)");
    _section->setObjectName("sMeterSection");
    auto* grid = new QGridLayout(_section);
    grid->setColumnStretch(1, 1);

    auto* signal = new QLabel("Signal:", _section);
    grid->addWidget(signal, 0, 0);

    _bar = new SMeterBar(_section);
    grid->addWidget(_bar, 0, 1, 1, 2);

    _ticks = new SMeterTicks(_section);
    grid->addWidget(_ticks, 1, 1, 1, 2);

    // Title style at 22-point bold: the one label meant to be read across the room.
    _label = new SteadyLabel(all_s_labels(""), _section);
    _label->setObjectName("sm_label");
    _label->setAccessibleName("S-meter");
    set_variant(_label, "Title");
    _label->setStyleSheet(QStringLiteral("font: bold 22pt \"%1\";").arg(ui_font_family()));
    _label->setAlignment(Qt::AlignCenter);
    bind_label(_label, sm_label_var);
    grid->addWidget(_label, 0, 3, 2, 1);

    grid->addWidget(
        steady_label(_section, "sm_peak", "S-meter peak", sm_peak_var, "Small", all_s_labels("Peak (3s): ")), 2, 0,
        Qt::AlignLeft);
    grid->addWidget(steady_label(_section, "sm_raw", "S-meter raw reading", sm_raw_var, "Small", raw_readouts()), 2, 1, 1,
                    3, Qt::AlignLeft);

    app.place_section(Column::Left, 1, _section);
    app.display_feeds().s_meter.subscribe([this](int raw) { _update_sm_panel(raw); });
}

void SMeterPanel::_update_sm_panel(int raw_in) {
    const int raw = clamp_sm_raw(raw_in);
    _s_meter_value_raw = raw;
    _bar->set_raw(raw);

    sm_label_var.set(_s_label_from_raw(raw));
    sm_raw_var.set(raw_readout(raw));

    // A reading at or above the peak renews it; a lower one replaces it only once the
    // peak is more than PEAK_HOLD_S old, and then the peak follows the readings.
    const double now = _app.wall_time();
    if (raw >= _peak_raw || now - _peak_ts > PEAK_HOLD_S) {
        _peak_raw = raw;
        _peak_ts = now;
    }
    sm_peak_var.set("Peak (3s): " + _s_label_from_raw(_peak_raw));
}

}  // namespace tidewell
