#include "meters/tx_meter_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include "app/binding.h"
#include "app/style.h"
#include "app/tidewell_app.h"
#include "meters/steady_label.h"
#include "radio/meter_scales.h"

namespace tidewell {

namespace {

// The longest read-outs the rows can show; every read-out is as wide as the widest of
// them, so the four bars line up and keep their length whatever the readings say.
QStringList widest_readouts() {
    return {QString::fromStdString(power_readout(100, 100)),
            QString::fromStdString(alc_readout(40, 40)),
            QString::fromStdString(swr_readout(15)),
            QString::fromStdString(swr_readout(30)),
            QString::fromStdString(swr_readout(55)),
            QString::fromStdString(swr_readout(60)),
            QString::fromStdString(comp_readout(300, 300))};
}

// QProgressBar::setValue repaints at once whenever the bar's length changes; four such
// paints per snapshot cost far more than the rest of the step. Updates are held off for
// the set, and the bar is then repainted with the window's next paint pass.
void set_bar_value(QProgressBar* bar, int value) {
    if (bar->value() == value) return;
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);  // schedules the repaint
}

}  // namespace

TxMeterPanel::TxMeterPanel(AppContext& app) : _app(app) {
    _build_tx_meter_panel(app.canvas_frame());
    app.place_section(Column::Right, 2, _section);
    app.display_feeds().snapshot.subscribe(
        [this](const Snapshot& snap) { _update_tx_meters(snap); });
}

void TxMeterPanel::_build_tx_meter_panel(QWidget* parent) {
    _section = _app._section(parent, "TX Meters");
    _section->setObjectName("txMetersSection");
    auto* grid = new QGridLayout(_section);
    grid->setHorizontalSpacing(8);  // the bar's 8 pixels either side
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 3);

    _power_bar = _meter_row(_section, 0, "Power", power_meter_var, kPowerMeterFullScaleRaw);
    _alc_bar = _meter_row(_section, 1, "ALC", alc_meter_var, kAlcMeterFullScaleRaw);
    _swr_bar = _meter_row(_section, 2, "SWR", swr_meter_var, kSwrMeterFullScaleRaw);
    _comp_bar = _meter_row(_section, 3, "Comp", comp_meter_var, kCompMeterFullScaleRaw);
}

QProgressBar* TxMeterPanel::_meter_row(QWidget* frame, int row, const QString& label,
                                       Bound<std::string>& readout, int maximum) {
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    if (!grid) grid = new QGridLayout(frame);

    auto* name = new QLabel(label, frame);
    name->setContentsMargins(0, 8, 0, 8);
    grid->addWidget(name, row, 0);

    // Object names follow the row: tx_power_bar, power_meter, ...
    const QString key = label.toLower();
    auto* bar = new QProgressBar(frame);
    bar->setObjectName("tx_" + key + "_bar");
    bar->setAccessibleName(label + QStringLiteral(" meter"));
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    grid->addWidget(bar, row, 1);

    auto* shown = new SteadyLabel(widest_readouts(), frame);
    shown->setObjectName(key + "_meter");
    shown->setAccessibleName(label + QStringLiteral(" reading"));
    set_variant(shown, "Title");
    bind_label(shown, readout);
    grid->addWidget(shown, row, 2);
    return bar;
}

void TxMeterPanel::_update_tx_meters(const Snapshot& snap) {
    if (!_peak) _peak.emplace();
    // Every snapshot carries tx_active (it falls back to the MOX state when the TX reply
    // is unreadable), so it alone says whether the radio transmits.
    _peak->update(snap.tx_active, {snap.tx_power, snap.tx_alc, snap.tx_swr, snap.tx_comp},
                  _app.wall_time());
    const TxReadings& peak = _peak->peak;

    const int power = tx_shown_value(peak.power, _power_bar->maximum());
    set_bar_value(_power_bar, power);
    power_meter_var.set(power_readout(power, _power_bar->maximum()));

    const int alc = tx_shown_value(peak.alc, _alc_bar->maximum());
    set_bar_value(_alc_bar, alc);
    alc_meter_var.set(alc_readout(alc, _alc_bar->maximum()));

    const int swr = tx_shown_value(peak.swr, _swr_bar->maximum());
    set_bar_value(_swr_bar, swr);
    swr_meter_var.set(swr_readout(swr));

    const int comp = tx_shown_value(peak.comp, _comp_bar->maximum());
    set_bar_value(_comp_bar, comp);
    comp_meter_var.set(comp_readout(comp, _comp_bar->maximum()));
}

}  // namespace tidewell
