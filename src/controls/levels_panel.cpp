#include "controls/levels_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/style.h"

namespace tidewell {

namespace {

// A snapshot's level in the slider's own units.
long long volume_percent(const Snapshot& snap) {
    return static_cast<long long>(std::nearbyint(snap.volume_raw * 100.0 / 255.0));
}
long long sql_level(const Snapshot& snap) { return snap.sql; }
long long power_level(const Snapshot& snap) { return snap.power; }
long long mic_gain_level(const Snapshot& snap) { return snap.mic_gain; }
long long rf_gain_level(const Snapshot& snap) {
    return static_cast<long long>(std::clamp<std::int64_t>(snap.rf_gain, 0, 255));
}

}  // namespace

LevelsPanel::LevelsPanel(AppContext& app)
    : _app(app),
      _rows{{
          {"volume", "Volume (%)", 0, 100, &app.vars().volume_var, &app.vars().live_volume_var,
           true, true, &_volume_send_after_id, 0, 100, true, &YaesuCAT::set_volume,
           &RecordPatch::volume_raw, &RefusedLevels::volume, &volume_percent},
          {"sql", "SQL Set (%)", 0, 100, &app.vars().sql_var, &app.vars().sql_live_var, true,
           false, &_sql_send_after_id, 0, 100, false, &YaesuCAT::set_sql, &RecordPatch::sql,
           &RefusedLevels::sql, &sql_level},
          {"power", "RF Power (%)", 5, 100, &app.vars().power_var, &app.vars().live_power_var, true,
           true, &_power_send_after_id, 5, 100, false, &YaesuCAT::set_power,
           &RecordPatch::power, &RefusedLevels::power, &power_level},
          {"micGain", "Mic Gain (%)", 0, 100, &app.vars().mic_gain_var, &app.vars().live_mic_var,
           true, true, &_mic_send_after_id, 0, 100, false, &YaesuCAT::set_mic_gain,
           &RecordPatch::mic_gain, &RefusedLevels::mic_gain, &mic_gain_level},
          {"rfGain", "RF Gain", 0, 255, &app.vars().rf_gain_var, &app.vars().live_rf_gain_var,
           false, true, &_rf_gain_send_after_id, 0, 255, false, &YaesuCAT::set_rf_gain,
           &RecordPatch::rf_gain, &RefusedLevels::rf_gain, &rf_gain_level},
      }} {
    _build();
    _app.display_feeds().snapshot.subscribe(
        [this](const Snapshot& snap) { _record_snapshot(snap); });
}

// The sliders may already be gone; Qt forgets a destroyed event filter by itself.
LevelsPanel::~LevelsPanel() = default;

void LevelsPanel::_build() {
    QGroupBox* section = _app._section(_app.canvas_frame(), "Levels");
    auto* grid = new QGridLayout(section);
    grid->setColumnStretch(1, 1);

    // What a screen reader calls each slider and its reading from the radio, in _rows order;
    // the captions carry units and abbreviations that read badly aloud.
    static constexpr const char* spoken[] = {"Volume", "Squelch", "RF power", "Mic gain",
                                             "RF gain"};
    static_assert(std::size(spoken) == std::tuple_size_v<decltype(_rows)>);
    int index = 0;
    for (Row& r : _rows) {
        const int grid_row = index++;
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), section), grid_row, 0);

        r.slider = new QSlider(Qt::Horizontal, section);
        r.slider->setObjectName(QString::fromLatin1(r.name) + "Slider");
        r.slider->setAccessibleName(QString::fromLatin1(spoken[grid_row]));
        // The range goes first, so a stored value is not cut to the default 0..99.
        r.slider->setRange(r.min, r.max);
        r.slider->setSingleStep(1);
        bind_slider(r.slider, *r.value);
        grid->addWidget(r.slider, grid_row, 1);

        r.live_label = new ElidedLabel(section);
        r.live_label->setObjectName(QString::fromLatin1(r.name) + "Readout");
        r.live_label->setAccessibleName(QString::fromLatin1(spoken[grid_row]) +
                                        " at the radio");
        set_variant(r.live_label, "Title");
        r.live_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for "100%" so the slider does not shift as the read-out changes.
        r.live_label->setMinimumWidth(r.live_label->fontMetrics().horizontalAdvance("100%") + 8);
        bind_label(r.live_label, *r.live);
        grid->addWidget(r.live_label, grid_row, 2);

        // Connected after bind_slider, so the bound value already holds the new position
        // when the handler reads it. Values written through the bound value reach the
        // slider with its signals blocked: only the operator's moves arrive here.
        Row* rp = &r;
        QObject::connect(r.slider, &QSlider::valueChanged, this,
                         [this, rp](int /*position*/) { _on_slider(*rp); });

        if (r.lockable) {
            QObject::connect(r.slider, &QSlider::sliderPressed, this, [rp] { rp->locked = true; });
            QObject::connect(r.slider, &QSlider::sliderReleased, this,
                             [rp] { rp->locked = false; });
            // sliderPressed only reports the handle; a press on the groove holds the
            // slider too (it pages towards the pointer while held).
            r.slider->installEventFilter(this);
        }
    }

    _app.place_section(Column::Right, 1, section);
}

bool LevelsPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (Row* r = _row_of(watched); r && r->lockable) {
                r->locked = type != QEvent::MouseButtonRelease;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

LevelsPanel::Row* LevelsPanel::_row_of(QObject* slider) {
    for (Row& r : _rows) {
        if (r.slider == slider) return &r;
    }
    return nullptr;
}

void LevelsPanel::_on_slider(Row& r) {
    if (r.updating) return;
    const long long position = r.value->get();
    r.live->set(_readout_text(r, position));
    _app.cancel_after(*r.send_after_id);
    Row* rp = &r;
    *r.send_after_id = _app.after(SEND_DELAY_MS, [this, rp] { _send_from_slider(*rp); });
}

void LevelsPanel::_send_from_slider(Row& r) {
    *r.send_after_id = 0;
    if (r.updating || !_app.cat().is_connected()) return;
    long long level = std::clamp(r.value->get(), r.send_min, r.send_max);
    if (r.af_gain) level = _percent_to_ag_raw(level);
    RecordPatch patch;
    patch.*r.recorded = level;
    _app._act([send = r.send, level](YaesuCAT& link) { (link.*send)(level); }, Refresh::Never,
              [this](const ActionOutcome& outcome) {
                  // A drag must not pile up dialogs; the next snapshot shows the radio's
                  // level.
                  if (!outcome.ok()) _app._log("Error: " + outcome.error);
              },
              patch);
}

// Each snapshot moves the sliders to the radio's levels, except one the operator holds,
// whose read-out alone follows (squelch cannot be held). The echo guard is up while the
// slider is written, so the change is not sent back to the radio. A level the radio
// refuses in its present mode (the mic gain in CW and RTTY) keeps what it showed, greyed
// with a tooltip saying why, until a snapshot reads it again.
void LevelsPanel::_record_snapshot(const Snapshot& snap) {
    for (Row& r : _rows) {
        const bool available = !(snap.refused.*r.refused);
        if (available) _show_level(r, r.reading(snap));
        if (r.slider->isEnabled() == available) continue;
        const QString why = available ? QString() : QString::fromUtf8(NOT_AVAILABLE_TOOLTIP);
        for (QWidget* widget : {static_cast<QWidget*>(r.slider), static_cast<QWidget*>(r.live_label)}) {
            widget->setEnabled(available);
            widget->setToolTip(why);
        }
    }
}

void LevelsPanel::_show_level(Row& r, long long level) {
    if (!r.locked) {
        struct Lower {
            bool& guard;
            ~Lower() { guard = false; }
        } lower{r.updating};
        r.updating = true;
        r.value->set(level);
    }
    r.live->set(_readout_text(r, level));
}

// What the readout beside a slider says: the level, with "%" on the percent rows.
std::string LevelsPanel::_readout_text(const Row& r, long long level) {
    return std::to_string(level) + (r.percent ? "%" : "");
}

bool LevelsPanel::held(Level level) const {
    return _rows[static_cast<std::size_t>(level)].locked;
}

int LevelsPanel::_percent_to_ag_raw(long long pct) {
    const double clamped = static_cast<double>(std::clamp(pct, 0LL, 100LL));
    return static_cast<int>(std::nearbyint(clamped * 255.0 / 100.0));
}

void LevelsPanel::_on_volume_slider(int) {
    _on_slider(row(Level::Volume));
}
void LevelsPanel::_on_sql_slider(int) {
    _on_slider(row(Level::Sql));
}
void LevelsPanel::_on_power_slider(int) {
    _on_slider(row(Level::Power));
}
void LevelsPanel::_on_mic_slider(int) {
    _on_slider(row(Level::Mic));
}
void LevelsPanel::_on_rf_gain_slider(int) {
    _on_slider(row(Level::RfGain));
}

void LevelsPanel::_send_volume_from_slider() {
    _send_from_slider(row(Level::Volume));
}
void LevelsPanel::_send_sql_from_slider() {
    _send_from_slider(row(Level::Sql));
}
void LevelsPanel::_send_power_from_slider() {
    _send_from_slider(row(Level::Power));
}
void LevelsPanel::_send_mic_from_slider() {
    _send_from_slider(row(Level::Mic));
}
void LevelsPanel::_send_rf_gain_from_slider() {
    _send_from_slider(row(Level::RfGain));
}

void LevelsPanel::_lock_volume_input() {
    row(Level::Volume).locked = true;
}
void LevelsPanel::_unlock_volume_input() {
    row(Level::Volume).locked = false;
}
void LevelsPanel::_lock_power_input() {
    row(Level::Power).locked = true;
}
void LevelsPanel::_unlock_power_input() {
    row(Level::Power).locked = false;
}
void LevelsPanel::_lock_mic_gain_input() {
    row(Level::Mic).locked = true;
}
void LevelsPanel::_unlock_mic_gain_input() {
    row(Level::Mic).locked = false;
}
void LevelsPanel::_lock_rf_gain_input() {
    row(Level::RfGain).locked = true;
}
void LevelsPanel::_unlock_rf_gain_input() {
    row(Level::RfGain).locked = false;
}

}  // namespace tidewell
